#include "engine/render/particle_system.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/frame_timing.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/math/mathf.h"

namespace engine {
namespace {

// The particle room of every live system (main thread only, as the systems are).
size_t& ParticleRoom() {
  static size_t room = 0;
  return room;
}

ParticlePhysics*& PhysicsSlot() {
  static ParticlePhysics* physics = nullptr;
  return physics;
}

// Every enabled particle system, so that a frame's systems are stepped in one pass.
std::vector<ParticleSystem*>& EnabledSystems() {
  static std::vector<ParticleSystem*> systems;
  return systems;
}

// Weak references to an object's components, taken before callbacks that may add, remove
// or destroy components; held in place for the usual handful, so taking them allocates
// nothing.
class ComponentRefs {
 public:
  explicit ComponentRefs(SceneObject& object) {
    for (const auto& c : object.Components()) {
      if (_count < _inline.size())
        _inline[_count++] = Ref<Component>(c.get());
      else
        _more.emplace_back(c.get());
    }
  }
  struct Iterator {
    const ComponentRefs* refs;
    size_t i;
    const Ref<Component>& operator*() const {
      return i < refs->_count ? refs->_inline[i] : refs->_more[i - refs->_count];
    }
    Iterator& operator++() {
      ++i;
      return *this;
    }
    bool operator!=(const Iterator& o) const { return i != o.i; }
  };
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, _count + _more.size()}; }

 private:
  std::array<Ref<Component>, 12> _inline {};
  size_t _count = 0;
  std::vector<Ref<Component>> _more;
};

Color Multiply(const Color& a, const Color& b) {
  return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a};
}

}  // namespace

void ParticleSystem::SetPhysics(ParticlePhysics* physics) {
  PhysicsSlot() = physics;
}
ParticlePhysics* ParticleSystem::GetPhysics() {
  return PhysicsSlot();
}

void ParticleSystem::Awake() {
  if (!_seeded) {
    const uint32_t seed = randomSeed != 0 ? randomSeed : 0x9E3779B9u ^ (Id().index * 2654435761u);
    _random.seed(seed == 0 ? 1u : seed);
    _seeded = true;
  }
}

void ParticleSystem::ReserveEnabled(size_t count) {
  std::vector<ParticleSystem*>& enabled = EnabledSystems();
  enabled.reserve(enabled.size() + count);
}

size_t ParticleSystem::EnabledRoom() {
  return EnabledSystems().capacity();
}

size_t ParticleSystem::ParticleRoomOfAll() {
  return ParticleRoom();
}

ParticleSystem::~ParticleSystem() {
  ParticleRoom() -= _countedRoom;
}

void ParticleSystem::CountRoom() {
  const size_t room = _particles.capacity();
  ParticleRoom() += room - _countedRoom;
  _countedRoom = room;
}

void ParticleSystem::OnEnable() {
  Renderer::OnEnable();
  std::vector<ParticleSystem*>& enabled = EnabledSystems();
  _enabledSlot = static_cast<int32_t>(enabled.size());
  enabled.push_back(this);
  if (playOnAwake) Play(false);
}

void ParticleSystem::OnDisable() {
  Renderer::OnDisable();
  std::vector<ParticleSystem*>& enabled = EnabledSystems();
  if (_enabledSlot >= 0 && static_cast<size_t>(_enabledSlot) < enabled.size() &&
      enabled[static_cast<size_t>(_enabledSlot)] == this) {
    enabled[static_cast<size_t>(_enabledSlot)] = enabled.back();
    enabled[static_cast<size_t>(_enabledSlot)]->_enabledSlot = _enabledSlot;
    enabled.pop_back();
  }
  _enabledSlot = -1;
  // An inactive effect shows nothing and starts afresh when it is activated again.
  _particles.clear();
  _struck.clear();
  _state = State::Stopped;
  _emitting = false;
}

void ParticleSystem::Update() {
  // An idle system costs nothing, not even the frame timer's clock reads.
  if (_state == State::Stopped && _particles.empty()) return;
  Engine& engine = GetEngine();
  const uint64_t frame = engine.GetClock().FrameCount();
  if (_steppedFrame == frame) return;  // stepped with the others this frame
  // The first system to update steps every busy one of its engine, under one timed
  // section: timing each on its own cost as much as stepping the smaller ones. A system
  // switched on later in the frame (or moved in the list by one switched off during the
  // pass) steps at its own update.
  TimedSection timed(FrameSection::Particles);
  const float dt = engine.GetClock().DeltaTime();
  _steppedFrame = frame;
  Simulate(dt);
  std::vector<ParticleSystem*>& enabled = EnabledSystems();
  for (size_t i = 0; i < enabled.size(); ++i) {
    ParticleSystem* s = enabled[i];
    if (s->_steppedFrame == frame || &s->GetEngine() != &engine) continue;
    if (s->_state == State::Stopped && s->_particles.empty()) continue;
    s->_steppedFrame = frame;
    s->Simulate(dt);
  }
}

namespace {

// Every particle system of `object`'s tree, depth first, inactive ones included. Walked in
// place (no list): effects are played and stopped in the frames where things break.
template <class Fn>
void ForEachSystemBelow(const SceneObject& object, Fn& fn) {
  for (const std::unique_ptr<Component>& c : object.Components()) {
    if (auto* s = dynamic_cast<ParticleSystem*>(c.get()); s && !s->IsDestroyQueued()) fn(*s);
  }
  for (const Transform* child : object.GetTransform().Children())
    ForEachSystemBelow(child->GetSceneObject(), fn);
}

}  // namespace

template <class Fn>
void ParticleSystem::ForEachInTree(bool withChildren, Fn&& fn) {
  // This system always takes part, even while its removal is queued.
  if (!withChildren || IsDestroyQueued()) {
    fn(*this);
    if (!withChildren) return;
  }
  ForEachSystemBelow(GetSceneObject(), fn);
}

void ParticleSystem::Play(bool withChildren) {
  ForEachInTree(withChildren, [](ParticleSystem& s) {
    if (s._state == State::Playing) return;
    if (!s._seeded) s.Awake();
    s._state = State::Playing;
    s.StartCycle();
  });
}

void ParticleSystem::Stop(bool withChildren, bool clear) {
  ForEachInTree(withChildren, [clear](ParticleSystem& s) {
    if (clear) s._particles.clear();
    if (s._state == State::Stopped) return;
    s._emitting = false;
    s._state = State::Finishing;
    if (s._particles.empty()) s.BecomeStopped();
  });
}

void ParticleSystem::Clear(bool withChildren) {
  ForEachInTree(withChildren, [](ParticleSystem& s) { s._particles.clear(); });
}

void ParticleSystem::StartCycle() {
  // A fixed seed replays the same effect on every Play.
  if (randomSeed != 0) _random.seed(randomSeed);
  _emitting = true;
  _time = 0.0f;
  _emitDebt = 0.0f;
  _burstCyclesDone.assign(bursts.size(), 0);
}

void ParticleSystem::SetBurst(int index, const ParticleBurst& burst) {
  if (index < 0 || index > BurstCount()) {
    Log::Warning(Log::Join("ParticleSystem on '", GetSceneObject().GetName(), "': burst ", index,
                           " does not exist (", BurstCount(), " bursts)"));
    return;
  }
  if (index == BurstCount())
    bursts.push_back(burst);
  else
    bursts[static_cast<size_t>(index)] = burst;
  // A replaced burst fires again in the current cycle if its time is still ahead.
  _burstCyclesDone.resize(bursts.size(), 0);
  int done = 0;
  for (int c = 0; c < burst.cycles; ++c)
    if (burst.time + static_cast<float>(c) * burst.interval < _time) ++done;
  _burstCyclesDone[static_cast<size_t>(index)] = _emitting ? done : 0;
}

ParticleBurst ParticleSystem::GetBurst(int index) const {
  if (index < 0 || index >= BurstCount()) return {};
  return bursts[static_cast<size_t>(index)];
}

float ParticleSystem::Draw(const FloatRange& r) {
  if (r.max <= r.min) return r.min;
  std::uniform_real_distribution<float> d(r.min, r.max);
  return d(_random);
}

void ParticleSystem::Emit(int count) {
  if (!_seeded) Awake();
  if (count > 0) ReserveParticles();
  for (int i = 0; i < count; ++i)
    EmitOne();
  // Beyond the reserved room (a very large system) the buffer may have grown.
  if (_particles.capacity() != _countedRoom) CountRoom();
}

void ParticleSystem::ReserveParticles() {
  // Room for the most this system may hold, once, instead of growing while it plays.
  const size_t most = static_cast<size_t>(std::clamp(maxParticles, 0, 4096));
  if (_particles.capacity() < most) {
    _particles.reserve(most);
    CountRoom();
  }
  // The bursts' counts of the cycle, made when it first plays.
  _burstCyclesDone.reserve(bursts.size());
  // Each particle strikes at most one object a frame; the two lists swap at each report.
  if (collisionEnabled && sendCollisionMessages) {
    const size_t struck = std::min<size_t>(most, kStruckReserve);
    if (_struck.capacity() < struck) _struck.reserve(struck);
    if (_spareStruck.capacity() < struck) _spareStruck.reserve(struck);
  }
}

void ParticleSystem::EmitOne() {
  if (static_cast<int>(_particles.size()) >= std::max(maxParticles, 0)) return;
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::uniform_real_distribution<float> signedUnit(-1.0f, 1.0f);
  const auto randomDirection = [&] {
    for (int tries = 0; tries < 16; ++tries) {
      const Vec3 v{signedUnit(_random), signedUnit(_random), signedUnit(_random)};
      const float len = v.Length();
      if (len > 1e-3f && len <= 1.0f) return v / len;
    }
    return Vec3::Forward();
  };
  Vec3 localPos, localDir;
  switch (shape) {
    case EmitterShape::Point:
      localDir = randomDirection();
      break;
    case EmitterShape::Sphere:
    case EmitterShape::Hemisphere: {
      localDir = randomDirection();
      if (shape == EmitterShape::Hemisphere) localDir.z = std::fabs(localDir.z);
      localPos = localDir * (shapeRadius * std::cbrt(unit(_random)));
      break;
    }
    case EmitterShape::Cone: {
      const float angle = mathf::Clamp(shapeAngle, 0.0f, 90.0f) * mathf::kDeg2Rad;
      const float phi = unit(_random) * 2.0f * mathf::kPi;
      // Uniform over the cone's solid angle.
      const float cosTheta = 1.0f - unit(_random) * (1.0f - std::cos(angle));
      const float sinTheta = std::sqrt(std::max(0.0f, 1.0f - cosTheta * cosTheta));
      localDir = {sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta};
      const float r = shapeRadius * std::sqrt(unit(_random));
      localPos = {r * std::cos(phi), r * std::sin(phi), 0.0f};
      break;
    }
    case EmitterShape::Box:
      localPos = {signedUnit(_random) * shapeBox.x * 0.5f, signedUnit(_random) * shapeBox.y * 0.5f,
                  signedUnit(_random) * shapeBox.z * 0.5f};
      localDir = Vec3::Forward();
      break;
  }
  const Transform& t = GetTransform();
  Particle p;
  p.position = t.TransformPoint(localPos);
  p.velocity = t.TransformDirection(localDir) * Draw(startSpeed);
  p.lifetime = std::max(Draw(startLifetime), 1e-3f);
  p.size = Draw(startSize);
  p.rotation = unit(_random) * 2.0f * mathf::kPi;
  _particles.push_back(p);
}

void ParticleSystem::Simulate(float dt) {
  if (_state == State::Stopped && _particles.empty()) return;
  if (dt < 0.0f) dt = 0.0f;

  if (_state == State::Playing && _emitting) {
    _time += dt;
    const auto fireBursts = [&] {
      for (size_t i = 0; i < bursts.size(); ++i) {
        const ParticleBurst& b = bursts[i];
        int& done = _burstCyclesDone[i];
        while (done < b.cycles && b.time + static_cast<float>(done) * b.interval <= _time &&
               b.time + static_cast<float>(done) * b.interval <= duration) {
          Emit(b.count);
          ++done;
        }
      }
    };
    _burstCyclesDone.resize(bursts.size(), 0);
    fireBursts();
    const float emitTime = std::min(dt, std::max(0.0f, dt - std::max(0.0f, _time - duration)));
    _emitDebt += std::max(rateOverTime, 0.0f) * emitTime;
    const int whole = static_cast<int>(_emitDebt);
    if (whole > 0) {
      Emit(whole);
      _emitDebt -= static_cast<float>(whole);
    }
    if (_time >= duration) {
      if (loop && duration > 0.0f) {
        _time = std::fmod(_time, duration);
        _burstCyclesDone.assign(bursts.size(), 0);
        fireBursts();
      } else {
        _time = duration;
        _emitting = false;
      }
    }
  }

  ParticlePhysics* physics = PhysicsSlot();
  const Vec3 gravity = (physics ? physics->Gravity() : Vec3{0.0f, -9.81f, 0.0f}) * gravityModifier;
  const bool collide = collisionEnabled && physics && !_particles.empty();
  if (collide) {
    // Every segment of this step lies in the box around the particles' start and end
    // points: the physics side gathers what is there once instead of once a particle.
    Vec3 lo = _particles[0].position, hi = lo;
    for (const Particle& p : _particles) {
      const Vec3 next = p.position + (p.velocity + gravity * dt) * dt;
      lo = Vec3::Min(lo, Vec3::Min(p.position, next));
      hi = Vec3::Max(hi, Vec3::Max(p.position, next));
    }
    physics->BeginSegmentCasts(lo, hi, collidesWith, _particles.size());
  }
  for (Particle& p : _particles) {
    p.velocity += gravity * dt;
    const Vec3 next = p.position + p.velocity * dt;
    ParticleHit hit;
    if (collide && next != p.position &&
        physics->SegmentCast(p.position, next, collidesWith, hit)) {
      const Vec3 n = hit.normal.Normalized();
      const Vec3 into = n * Vec3::Dot(p.velocity, n);
      p.velocity =
          (p.velocity - into - into * mathf::Clamp01(bounce)) * (1.0f - mathf::Clamp01(dampen));
      p.position = hit.point + n * 0.01f;
      p.age += mathf::Clamp01(lifetimeLoss) * p.lifetime;
      if (lifetimeLoss >= 1.0f) p.age = p.lifetime;
      if (sendCollisionMessages && hit.object) {
        const Ref<SceneObject> struck(hit.object);
        if (std::find(_struck.begin(), _struck.end(), struck) == _struck.end())
          _struck.push_back(struck);
      }
    } else {
      p.position = next;
    }
    p.age += dt;
  }
  if (collide) physics->EndSegmentCasts();
  std::erase_if(_particles, [](const Particle& p) { return p.age >= p.lifetime; });

  // Callbacks may stop, clear or destroy this system: nothing below touches the particles.
  const bool finished = (_state == State::Finishing || (_state == State::Playing && !_emitting)) &&
                        _particles.empty();
  if (!_struck.empty()) ReportCollisions();
  if (finished && _state != State::Stopped) BecomeStopped();
}

void ParticleSystem::ReportCollisions() {
  // The reported list is taken out first (callbacks may strike again or destroy this
  // system); its storage comes back for the next frame, so reporting allocates nothing.
  const Ref<ParticleSystem> self(this);
  std::vector<Ref<SceneObject>> struck = std::move(_spareStruck);
  struck.clear();
  struck.swap(_struck);
  const ComponentRefs listeners(GetSceneObject());
  for (const Ref<SceneObject>& other : struck) {
    for (const Ref<Component>& listener : listeners) {
      SceneObject* o = other.Get();
      Component* c = listener.Get();
      if (o && c && c->IsActiveAndEnabled()) c->OnParticleCollision(*o);
    }
  }
  struck.clear();
  if (ParticleSystem* me = self.Get()) me->_spareStruck = std::move(struck);
}

void ParticleSystem::BecomeStopped() {
  _state = State::Stopped;
  _emitting = false;
  const Ref<ParticleSystem> self(this);
  const ComponentRefs listeners(GetSceneObject());
  for (const Ref<Component>& listener : listeners)
    if (Component* c = listener.Get(); c && c->IsActiveAndEnabled()) c->OnParticleSystemStopped();
  ParticleSystem* me = self.Get();
  if (!me || !me->IsActiveAndEnabled()) return;
  if (stopAction == ParticleStopAction::Disable)
    me->GetSceneObject().SetActive(false);
  else if (stopAction == ParticleStopAction::Destroy)
    me->GetEngine().Destroy(me->GetSceneObject());
}

void ParticleSystem::AppendInstances(std::vector<ParticleInstance>& out) const {
  const Color endColor = Multiply(startColor, endColorMultiplier);
  for (const Particle& p : _particles) {
    const float t = mathf::Clamp01(p.age / p.lifetime);
    ParticleInstance inst;
    inst.position = p.position;
    inst.size = p.size * mathf::LerpUnclamped(1.0f, endSizeMultiplier, t);
    inst.color = Color::Lerp(startColor, endColor, t);
    inst.rotation = p.rotation;
    out.push_back(inst);
  }
}

Bounds ParticleSystem::GetBounds() const {
  if (_particles.empty()) return Bounds(GetTransform().GetPosition(), Vec3::Zero());
  Bounds b(_particles[0].position, Vec3::Zero());
  float maxSize = 0.0f;
  for (const Particle& p : _particles) {
    b.Encapsulate(p.position);
    maxSize = std::max(maxSize, p.size * std::max(1.0f, endSizeMultiplier));
  }
  b.Expand(maxSize);
  return b;
}

}  // namespace engine
