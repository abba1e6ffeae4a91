#pragma once
// Particle effects simulated on the CPU in world space: emission over time and in bursts,
// gravity, colour and size over life, and collision with the 3D physics world (reported to
// the components on this object through OnParticleCollision). Works the same headless.

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/fields.h"
#include "engine/render/particle_physics.h"
#include "engine/render/render_frame.h"
#include "engine/render/renderer.h"

namespace engine {

/// A value drawn uniformly from [min, max] for each particle; one number sets both.
struct FloatRange {
  float min = 0.0f;
  float max = 0.0f;
  constexpr FloatRange() = default;
  constexpr FloatRange(float value) : min(value), max(value) {}  // NOLINT: a plain number
  constexpr FloatRange(float lo, float hi) : min(lo), max(hi) {}
  template <class F>
  static void DeclareFields(F& f) {
    f("min", &FloatRange::min);
    f("max", &FloatRange::max);
  }
};

/// `count` particles at `time` seconds into each cycle of the system; repeated `cycles`
/// times, `interval` seconds apart.
struct ParticleBurst {
  float time = 0.0f;
  int count = 10;
  int cycles = 1;
  float interval = 0.01f;
  template <class F>
  static void DeclareFields(F& f) {
    f("time", &ParticleBurst::time);
    f("count", &ParticleBurst::count);
    f("cycles", &ParticleBurst::cycles);
    f("interval", &ParticleBurst::interval);
  }
};

enum class EmitterShape : uint8_t { Point, Sphere, Hemisphere, Cone, Box };
template <>
struct EnumNames<EmitterShape> {
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 5> kNames{"Point", "Sphere", "Hemisphere", "Cone",
                                                          "Box"};
  static constexpr std::array<EmitterShape, 5> kValues{EmitterShape::Point, EmitterShape::Sphere,
                                                       EmitterShape::Hemisphere, EmitterShape::Cone,
                                                       EmitterShape::Box};
};

/// What happens once the system has stopped and its last particle is gone.
enum class ParticleStopAction : uint8_t { None, Disable, Destroy };
template <>
struct EnumNames<ParticleStopAction> {
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 3> kNames{"None", "Disable", "Destroy"};
  static constexpr std::array<ParticleStopAction, 3> kValues{
      ParticleStopAction::None, ParticleStopAction::Disable, ParticleStopAction::Destroy};
};

class ParticleSystem final : public Renderer {
  BRAKKON_COMPONENT(ParticleSystem)

 public:
  // ---- Main settings ----
  float duration = 5.0f;  // seconds of one cycle
  bool loop = true;
  bool playOnAwake = true;         // plays whenever its object becomes active
  FloatRange startLifetime{5.0f};  // s
  FloatRange startSpeed{5.0f};     // m/s
  FloatRange startSize{0.2f};      // m
  Color startColor = Color::White();
  /// Each particle's colour runs from startColor towards startColor x endColorMultiplier.
  Color endColorMultiplier{1, 1, 1, 0};
  float endSizeMultiplier = 1.0f;
  float gravityModifier = 0.0f;  // times the physics gravity
  int maxParticles = 1000;
  uint32_t randomSeed = 0;  // non-zero: every Play replays the same effect

  // ---- Emission ----
  float rateOverTime = 10.0f;  // particles per second while emitting
  std::vector<ParticleBurst> bursts;

  // ---- Shape (in the object's space; the cone opens along +z) ----
  EmitterShape shape = EmitterShape::Cone;
  float shapeAngle = 25.0f;  // cone half-angle, degrees
  float shapeRadius = 0.1f;  // m
  Vec3 shapeBox{1, 1, 1};

  // ---- Collision with the physics world ----
  bool collisionEnabled = false;
  float bounce = 0.5f;                  // kept fraction of the speed into the surface
  float dampen = 0.0f;                  // fraction of speed lost on each hit
  float lifetimeLoss = 0.0f;            // fraction of the start lifetime lost on each hit (1 kills)
  uint32_t collidesWith = 0xffffffffu;  // layer mask
  bool sendCollisionMessages = true;

  ParticleStopAction stopAction = ParticleStopAction::None;

  // ---- Control ----

  /// Starts emitting (from the beginning of a cycle if it had stopped). Also plays the
  /// particle systems below this object unless withChildren is false.
  void Play(bool withChildren = true);
  /// Stops emitting; live particles finish their lives unless `clear` removes them at once.
  /// isPlaying turns false now; isStopped once no particle is left.
  void Stop(bool withChildren = true, bool clear = false);
  /// Removes every live particle.
  void Clear(bool withChildren = true);
  /// Emits `count` particles now, playing or not.
  void Emit(int count);
  /// Makes room for maxParticles now (the first emission does it otherwise), for pooled
  /// effects that should allocate nothing when they play.
  void ReserveParticles();
  /// Makes room for `count` more enabled systems than there are now, so that effects
  /// switched on later (those of a breaking object) allocate nothing.
  static void ReserveEnabled(size_t count);
  /// The most systems that can be enabled before the list of enabled ones has to grow.
  static size_t EnabledRoom();
  /// The particles every live system has room for, together: no frame draws more. The
  /// renderer keeps as much room, so a frame with more effects playing than ever before
  /// allocates nothing.
  static size_t ParticleRoomOfAll();

  bool IsPlaying() const { return _state == State::Playing; }
  bool IsEmitting() const { return _state == State::Playing && _emitting; }
  bool IsStopped() const { return _state == State::Stopped; }
  int ParticleCount() const { return static_cast<int>(_particles.size()); }
  /// Seconds into the current cycle.
  float Time() const { return _time; }

  int BurstCount() const { return static_cast<int>(bursts.size()); }
  /// Replaces burst `index`; index == BurstCount() appends one. Others are ignored (logged).
  void SetBurst(int index, const ParticleBurst& burst);
  ParticleBurst GetBurst(int index) const;

  /// Connects particle collision and gravity to a physics world (null: no collisions,
  /// gravity (0, -9.81, 0)). The application sets it once; not owned.
  static void SetPhysics(ParticlePhysics* physics);
  static ParticlePhysics* GetPhysics();

  struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age = 0.0f;
    float lifetime = 1.0f;
    float size = 1.0f;
    float rotation = 0.0f;
  };
  const std::vector<Particle>& Particles() const { return _particles; }
  /// Appends this system's particles, ready to draw, with their current colour and size.
  void AppendInstances(std::vector<ParticleInstance>& out) const;
  Bounds GetBounds() const override;

  /// Advances the simulation by `dt` game seconds (Update does this each frame).
  void Simulate(float dt);

  ~ParticleSystem() override;
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

  /// The most particles one system may hold, and one burst emit, in content.
  static constexpr int kMostParticles = 10000;
  void CheckLoaded(LoadContext& ctx) const {
    if (maxParticles > kMostParticles)
      FieldLimitError(ctx, "ParticleSystem.maxParticles", maxParticles, kMostParticles,
                      "particles");
    for (size_t i = 0; i < bursts.size(); ++i)
      if (bursts[i].count > kMostParticles)
        FieldLimitError(ctx, "ParticleSystem.bursts[" + std::to_string(i) + "].count",
                        bursts[i].count, kMostParticles, "particles");
  }

  template <class F>
  static void DeclareFields(F& f) {
    Renderer::DeclareFields(f);
    f("duration", &ParticleSystem::duration);
    f("loop", &ParticleSystem::loop);
    f("playOnAwake", &ParticleSystem::playOnAwake);
    f("startLifetime", &ParticleSystem::startLifetime);
    f("startSpeed", &ParticleSystem::startSpeed);
    f("startSize", &ParticleSystem::startSize);
    f("startColor", &ParticleSystem::startColor);
    f("endColorMultiplier", &ParticleSystem::endColorMultiplier);
    f("endSizeMultiplier", &ParticleSystem::endSizeMultiplier);
    f("gravityModifier", &ParticleSystem::gravityModifier);
    f("maxParticles", &ParticleSystem::maxParticles);
    f("randomSeed", &ParticleSystem::randomSeed);
    f("rateOverTime", &ParticleSystem::rateOverTime);
    f("bursts", &ParticleSystem::bursts);
    f("shape", &ParticleSystem::shape);
    f("shapeAngle", &ParticleSystem::shapeAngle);
    f("shapeRadius", &ParticleSystem::shapeRadius);
    f("shapeBox", &ParticleSystem::shapeBox);
    f("collisionEnabled", &ParticleSystem::collisionEnabled);
    f("bounce", &ParticleSystem::bounce);
    f("dampen", &ParticleSystem::dampen);
    f("lifetimeLoss", &ParticleSystem::lifetimeLoss);
    f("collidesWith", &ParticleSystem::collidesWith);
    f("sendCollisionMessages", &ParticleSystem::sendCollisionMessages);
    f("stopAction", &ParticleSystem::stopAction);
  }

 private:
  enum class State : uint8_t { Stopped, Playing, Finishing };

  template <class Fn>
  void ForEachInTree(bool withChildren, Fn&& fn);
  void EmitOne();
  float Draw(const FloatRange& r);
  void StartCycle();
  void BecomeStopped();
  void ReportCollisions();
  /// Brings this system's share of ParticleRoomOfAll up to date with its buffer.
  void CountRoom();

  State _state = State::Stopped;
  bool _emitting = false;
  float _time = 0.0f;
  float _emitDebt = 0.0f;
  std::vector<int> _burstCyclesDone;
  std::vector<Particle> _particles;
  // Room for the objects one frame's particles strike, kept while the system plays.
  static constexpr size_t kStruckReserve = 64;
  std::vector<Ref<SceneObject>> _struck;       // objects hit this frame, once each
  std::vector<Ref<SceneObject>> _spareStruck;  // the last report's storage, kept for reuse
  std::minstd_rand _random;
  bool _seeded = false;
  int32_t _enabledSlot = -1;              // in the list of enabled systems
  size_t _countedRoom = 0;                // this system's share of ParticleRoomOfAll
  uint64_t _steppedFrame = ~uint64_t{0};  // the frame it last stepped in (Update)
};

}  // namespace engine
