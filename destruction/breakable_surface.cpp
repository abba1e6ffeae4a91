#include "destruction/breakable_surface.h"

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>

#include "destruction/glass_shard_spares.h"
#include "destruction/global_glass_shatter.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/staged_copy.h"
#include "engine/physics/collision.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "platform/geometry/voronoi_diagram.h"
#include "services/audio_controller.h"

namespace Brakkon {
namespace {

constexpr float kTwoPi = 6.2831855f;
constexpr int kFractureSites = 10;
constexpr int kYoungSteps = 4;
constexpr float kOutOfWorld = 1000.0f;
constexpr float kShardKnockToShatter = 10.0f;

/// The area-weighted middle of a simple polygon (its vertex mean when it has no area).
engine::Vec2 PolygonCentroid(const std::vector<engine::Vec2>& polygon) {
  double area = 0, x = 0, y = 0;
  for (size_t i = 0, n = polygon.size(); i < n; ++i) {
    const engine::Vec2& a = polygon[i];
    const engine::Vec2& b = polygon[(i + 1) % n];
    const double cross = static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    area += cross;
    x += (a.x + b.x) * cross;
    y += (a.y + b.y) * cross;
  }
  if (std::fabs(area) < 1e-12) {
    engine::Vec2 mean{0, 0};
    for (const engine::Vec2& p : polygon)
      mean = {mean.x + p.x / polygon.size(), mean.y + p.y / polygon.size()};
    return mean;
  }
  return {static_cast<float>(x / (3 * area)), static_cast<float>(y / (3 * area))};
}

/// Working storage of fractures and reloads, kept between them (main thread only): a warm
/// fracture allocates nothing in it.
struct FractureScratch {
  platform::VoronoiClipScratch clip;
  std::vector<engine::Vec2> clipped;
  std::vector<engine::Vec3> slabVertices, slabNormals;
  std::vector<uint32_t> slabIndices;

  void Reserve(size_t corners) {
    clip.current.reserve(corners + kFractureSites + 2);
    clip.next.reserve(corners + kFractureSites + 2);
    clipped.reserve(corners + kFractureSites + 2);
    slabVertices.reserve(6 * corners);
    slabNormals.reserve(6 * corners);
    slabIndices.reserve(12 * corners);
  }
};

FractureScratch& Scratch() {
  static FractureScratch scratch;
  return scratch;
}

}  // namespace

// ---- Components of the pane ----

engine::MeshFilter* BreakableSurface::Filter() {
  if (!_filter) _filter = GetComponent<engine::MeshFilter>();
  return _filter.Get();
}
engine::MeshRenderer* BreakableSurface::Renderer() {
  if (!_renderer) _renderer = GetComponent<engine::MeshRenderer>();
  return _renderer.Get();
}
engine::MeshCollider* BreakableSurface::Collider() {
  if (!_collider) _collider = GetComponent<engine::MeshCollider>();
  return _collider.Get();
}
engine::RigidBody* BreakableSurface::Rigidbody() {
  if (!_rigidbody) _rigidbody = GetComponent<engine::RigidBody>();
  return _rigidbody.Get();
}

float BreakableSurface::Mass() {
  engine::RigidBody* body = Rigidbody();
  return body ? body->mass : 0.0f;
}

// ---- Geometry ----

void BreakableSurface::WriteSlab(std::span<const engine::Vec2> polygon, float thickness,
                                 std::vector<engine::Vec3>& vertices,
                                 std::vector<engine::Vec3>& normals,
                                 std::vector<uint32_t>& indices) {
  const size_t n = polygon.size();
  vertices.assign(6 * n, engine::Vec3::Zero());
  normals.assign(6 * n, engine::Vec3::Zero());
  indices.clear();
  if (n == 0) return;
  const float h = thickness * 0.5f;
  for (size_t i = 0; i < n; ++i) {
    const engine::Vec2 p = polygon[i];
    vertices[i] = {p.x, p.y, h};
    normals[i] = {0, 0, 1};
    vertices[n + i] = {p.x, p.y, -h};
    normals[n + i] = {0, 0, -1};
  }
  for (size_t i = 0; i < n; ++i) {
    const engine::Vec2 pi = polygon[i];
    const engine::Vec2 pj = polygon[(i + 1) % n];
    const size_t b = 2 * n + 4 * i;
    vertices[b] = {pi.x, pi.y, h};
    vertices[b + 1] = {pi.x, pi.y, -h};
    vertices[b + 2] = {pj.x, pj.y, -h};
    vertices[b + 3] = {pj.x, pj.y, h};
    // cross((pj - pi, 0), (0, 0, 1)): outwards for a counter-clockwise outline.
    const engine::Vec3 normal = engine::Vec3(pj.y - pi.y, -(pj.x - pi.x), 0).Normalized();
    for (size_t k = 0; k < 4; ++k)
      normals[b + k] = normal;
  }

  indices.reserve(n >= 3 ? 12 * n - 12 : 6 * n);
  const auto u = [](size_t v) { return static_cast<uint32_t>(v); };
  if (n >= 3) {
    for (size_t k = 2; k < n; ++k)
      indices.insert(indices.end(), {0u, u(k - 1), u(k)});
    for (size_t k = 2; k < n; ++k)
      indices.insert(indices.end(), {u(n), u(n + k), u(n + k - 1)});
  }
  for (size_t i = 0; i < n; ++i) {
    const size_t b = 2 * n + 4 * i;
    indices.insert(indices.end(), {u(b), u(b + 1), u(b + 2), u(b), u(b + 2), u(b + 3)});
  }
}

engine::MeshPtr BreakableSurface::MeshFromPolygon(const std::vector<engine::Vec2>& polygon,
                                                  float thickness) {
  auto mesh = std::make_shared<engine::Mesh>(engine::IndexFormat::UInt16);
  mesh->name = "Glass Pane";
  if (polygon.empty()) return mesh;
  std::vector<engine::Vec3> vertices, normals;
  std::vector<uint32_t> indices;
  WriteSlab(polygon, thickness, vertices, normals, indices);
  mesh->SetVertices(std::move(vertices));
  mesh->SetNormals(std::move(normals));
  mesh->SetTriangles(std::move(indices));
  return mesh;
}

float BreakableSurface::NormalizedRandom(float mean, float stddev) {
  engine::Random& random = engine::Random::Global();
  float u1 = random.Value();
  const float u2 = random.Value();
  // Value() can return exactly 0, whose logarithm would put a site at infinity.
  if (u1 <= 0.0f) u1 = std::numeric_limits<float>::min();
  return std::sqrt(-2.0f * std::log(u1)) * std::sin(kTwoPi * u2) * stddev + mean;
}

// ---- Life cycle ----

void BreakableSurface::Awake() {
  if (_reload) Reload(engine::Vec3::Zero(), 0, 0);
}

void BreakableSurface::Reload(const engine::Vec3& impactPosition, float force, float distance) {
  engine::MeshFilter* filter = Filter();
  engine::MeshCollider* collider = Collider();
  engine::RigidBody* body = Rigidbody();

  engine::Transform& transform = GetTransform();
  if (Polygon.empty()) {
    // The pane's size moves from its scale into its geometry.
    const engine::Vec3 s = transform.GetLocalScale();
    Polygon = {{-s.x / 2, -s.y / 2}, {s.x / 2, -s.y / 2}, {s.x / 2, s.y / 2}, {-s.x / 2, s.y / 2}};
    Thickness = s.z;
    transform.SetLocalScale(engine::Vec3::One());
  }

  // Into the mesh this component made while only its filter shares it (a shard's copy made
  // ahead has room for the outline): otherwise a mesh of its own.
  const long meshHolders = 1 + (filter && filter->sharedMesh == _mesh ? 1 : 0);
  if (!_mesh || _mesh.use_count() != meshHolders) {
    _mesh = std::make_shared<engine::Mesh>(engine::IndexFormat::UInt16);
    _mesh->name = "Glass Pane";
  }
  std::vector<engine::Vec3>& slabVertices = Scratch().slabVertices;
  std::vector<engine::Vec3>& slabNormals = Scratch().slabNormals;
  std::vector<uint32_t>& slabIndices = Scratch().slabIndices;
  WriteSlab(Polygon, Thickness, slabVertices, slabNormals, slabIndices);
  engine::Mesh& mesh = *_mesh;
  mesh.AssignVertices(slabVertices);
  mesh.AssignNormals(slabNormals);
  (void)mesh.AssignTriangles(std::span<const uint32_t>(slabIndices));
  if (filter) filter->sharedMesh = _mesh;
  if (collider) {
    // The same for the collision points, while the collider is not in the world yet: once it
    // is, the world may hold them.
    const bool inPlace = _shape && collider->GetMesh() == _shape && _shape.use_count() == 2 &&
                         collider->Handle().Empty();
    if (!inPlace) _shape = std::make_shared<engine::MeshData>();
    _shape->vertices.assign(slabVertices.begin(), slabVertices.end());
    _shape->indices.assign(slabIndices.begin(), slabIndices.end());
    collider->SetMesh(_shape);
  }

  if (!body) return;
  if (force <= 0) {
    body->SetAngularVelocity(engine::Vec3::Zero());
    body->mass = MassFromBounds();
  } else {
    body->AddExplosionForce(force, impactPosition, distance);
  }
}

float BreakableSurface::MassFromBounds() {
  engine::MeshRenderer* renderer = Renderer();
  const engine::Bounds bounds = renderer ? renderer->GetBounds()
                                         : (_mesh ? _mesh->GetBounds() : engine::Bounds{})
                                               .Transformed(GetTransform().GetLocalToWorldMatrix());
  return bounds.Size().Length();
}

void BreakableSurface::Start() {
  // A pane that can fracture gets its copies made ahead; its pieces are given its set.
  if (!_spares && !broken && Mass() > 1) _spares = ShardSpares::Start(*this);
}

void BreakableSurface::OnDestroy() {
  _spares.reset();
}

size_t BreakableSurface::SparesReady() const {
  return _spares ? _spares->ReadyCount() : 0;
}

void BreakableSurface::ReserveShardStorage(size_t corners) {
  Polygon.reserve(corners);
  if (corners < 3) return;
  Scratch().Reserve(corners);
  // The largest slab once through the arrays: they keep the room.
  static std::vector<engine::Vec3> room;
  static std::vector<uint32_t> roomIndices;
  room.assign(6 * corners, engine::Vec3::Zero());
  roomIndices.assign(12 * corners - 12, 0);
  engine::MeshFilter* filter = Filter();
  if (_mesh && filter && filter->sharedMesh == _mesh && _mesh.use_count() == 2) {
    _mesh->AssignVertices(room);
    _mesh->AssignNormals(room);
    (void)_mesh->AssignTriangles(std::span<const uint32_t>(roomIndices));
  }
  if (_shape) {
    _shape->vertices.reserve(room.size());
    _shape->indices.reserve(roomIndices.size());
  }
}

void BreakableSurface::FixedUpdate() {
  ++age;
  if (GetTransform().GetPosition().Length() > kOutOfWorld) GetEngine().Destroy(GetSceneObject());
}

// ---- Breaking ----

void BreakableSurface::PlayGlassShatterAt(const engine::Vec3& position) {
  engine::ParticleSystem* ps = GlobalGlassShatter::_glassShatter.Get();
  if (!ps) return;
  ps->GetTransform().SetPosition(position);
  // The burst is shared: a pane breaking while the last burst still plays starts a new
  // cycle, so that its own burst fires too (live particles carry on where they are).
  if (ps->IsPlaying()) ps->Stop(true, false);
  ps->Play();
}

void BreakableSurface::Break(const engine::Vec3& position, const engine::Vec3& impactPosition,
                             float force, float distance, bool collision) {
  if (broken) return;
  broken = true;

  engine::SceneObject& pane = GetSceneObject();
  engine::Transform& transform = GetTransform();
  const engine::Vec3 centre = transform.InverseTransformPoint(position);
  const float mass = Mass();

  if (mass > 1) {
    std::array<engine::Vec2, kFractureSites> sites;
    bool finite = true;
    for (engine::Vec2& site : sites) {
      const float r = std::fabs(NormalizedRandom(0.5f, 0.5f));
      const float theta = engine::Random::Global().Value() * kTwoPi;
      site = {centre.x + r * std::cos(theta), centre.y + r * std::sin(theta)};
      finite = finite && std::isfinite(site.x) && std::isfinite(site.y);
    }
    if (!finite)
      engine::Log::Warning(engine::Log::Join("Glass pane '", pane.GetName(),
                                             "' makes no shards: a fracture point is not finite"));

    engine::InstantiateOptions options;
    if (engine::Transform* parent = transform.GetParent())
      options.parent = &parent->GetSceneObject();
    const engine::Vec3 localPosition = transform.GetLocalPosition();
    const engine::Quat localRotation = transform.GetLocalRotation();
    // What a copy of this pane weighs before its own outline is set: a shard pushed by a
    // blast keeps it.
    const float massOfACopy = _reload ? MassFromBounds() : mass;
    platform::VoronoiClipScratch& scratch = Scratch().clip;
    std::vector<engine::Vec2>& clipped = Scratch().clipped;
    BreakableSurface* nextSource = nullptr;
    int shards = 0;
    for (int i = 0; finite && i < kFractureSites; ++i) {
      platform::ClipToNearestRegion(sites, i, Polygon, scratch, clipped);
      if (clipped.empty()) continue;
      engine::SceneObject* copy = NewShardObject(options);
      if (!copy) continue;
      // Each shard turns about its own middle: with the pane's pivot, a shard far from it
      // had its centre of mass outside itself and sank through the floor it lay on.
      const engine::Vec2 middle = PolygonCentroid(clipped);
      for (engine::Vec2& p : clipped)
        p = {p.x - middle.x, p.y - middle.y};
      const engine::Vec3 offset =
          localRotation * engine::Vec3::Scale({middle.x, middle.y, 0}, transform.GetLocalScale());
      copy->GetTransform().SetLocalPositionAndRotation(localPosition + offset, localRotation);
      copy->SetTag(std::string(glassTag));
      BreakableSurface* shard = copy->GetComponent<BreakableSurface>();
      MatchCopyOfThis(*shard, massOfACopy);
      shard->Thickness = Thickness;
      shard->Polygon.assign(clipped.begin(), clipped.end());
      shard->Reload(impactPosition, force, distance);
      // Pieces that can fracture again share this pane's copies made ahead (one set for all
      // of them also when the pane broke before it had one).
      if (shard->Mass() > 1) {
        if (!_spares) _spares = ShardSpares::Start(*shard);
        shard->_spares = _spares;
        if (!nextSource) nextSource = shard;
      }
      ++shards;
    }
    if (_spares) {
      const BreakableSurface* source = _spares->Source();
      if (!source || source == this || source->broken) _spares->SetSource(nextSource);
    }
    engine::EventLog::Write("glass_fractured", {{"shards", shards}, {"position", position}});
    pane.SetActive(false);
  } else {
    engine::EventLog::Write("glass_shattered", {{"position", position}, {"mass", mass}});
  }

  if (engine::ParticleSystem* ps = GlobalGlassShatter::_glassShatter.Get()) {
    engine::MeshRenderer* renderer = Renderer();
    PlayGlassShatterAt(renderer ? renderer->GetBounds().center : transform.GetPosition());
    PlaySmashSound();
    if (collision) ps->GetTransform().SetPosition(position);
    engine::ParticleBurst burst;
    burst.time = 0;
    burst.count = static_cast<int>(mass * 10);
    ps->SetBurst(0, burst);
  } else {
    PlaySmashSound();
  }

  GetEngine().Destroy(pane);
}

engine::SceneObject* BreakableSurface::NewShardObject(const engine::InstantiateOptions& options) {
  std::unique_ptr<engine::StagedCopy> spare = _spares ? _spares->Take() : nullptr;
  engine::SceneObject* copy = spare ? spare->Place() : nullptr;
  if (!copy) return GetEngine().Instantiate(GetSceneObject(), options);
  if (options.parent) copy->GetTransform().SetParent(&options.parent->GetTransform(), false);
  return copy;
}

void BreakableSurface::MatchCopyOfThis(BreakableSurface& shard, float massOfACopy) {
  // A copy made ahead comes from one member of the set, maybe another piece than this one:
  // it takes what a copy of this one would have had. (A fresh copy has all of it already.)
  shard._reload = _reload;
  shard.MinImpactToBreak = MinImpactToBreak;
  engine::RigidBody* mine = Rigidbody();
  engine::RigidBody* body = shard.Rigidbody();
  if (!mine || !body) return;
  body->mass = massOfACopy;
  body->drag = mine->drag;
  body->angularDrag = mine->angularDrag;
  body->useGravity = mine->useGravity;
  body->isKinematic = mine->isKinematic;
  body->collisionDetectionMode = mine->collisionDetectionMode;
  body->constraints = mine->constraints;
  body->maxAngularVelocity = mine->maxAngularVelocity;
  body->rollingFriction = mine->rollingFriction;
}

void BreakableSurface::OnCollisionEnter(const engine::Collision& collision) {
  if (age <= kYoungSteps || broken) return;
  const float v = collision.relativeVelocity.Length();
  const engine::Vec3 point =
      collision.ContactCount() > 0 ? collision.GetContact(0).point : GetTransform().GetPosition();
  engine::RigidBody* body = Rigidbody();
  if (body && body->mass < 1) {
    if (v > kShardKnockToShatter) {
      // A light shard bursts; `broken` keeps a second contact of the same step from
      // bursting it again before it is gone.
      broken = true;
      PlayGlassShatterAt(point);
      PlaySmashSound();
      engine::EventLog::Write("glass_shattered", {{"position", point}, {"mass", body->mass}});
      GetEngine().Destroy(GetSceneObject());
    } else {
      PlayCollideSound(v / 10);
    }
    return;
  }
  if (v > MinImpactToBreak) Break(point, point, 0, 0, true);
}

// ---- Sounds ----

void BreakableSurface::PlaySmashSound() {
  AudioController* audio = AudioController::Controller.Get();
  if (!audio) return;
  const float mass = Mass();
  const engine::AudioClipHandle& clip = mass > 5      ? _smashSoundLarge
                                        : mass > 0.5f ? _smashSoundMedium
                                                      : _smashSoundSmall;
  audio->PlaySound(clip, 1, 1, false);
}

void BreakableSurface::PlayCollideSound(float volume) {
  AudioController* audio = AudioController::Controller.Get();
  if (!audio || _collideSounds.empty()) return;
  const int pick = engine::Random::Global().Range(0, static_cast<int>(_collideSounds.size()));
  audio->PlaySound(_collideSounds[static_cast<size_t>(pick)], 1, volume, false);
}

}  // namespace Brakkon
