// Stress world: 600 dynamic boxes falling into a walled room plus a chain of 20 jointed
// links. The same world is built twice, once through the runtime's components (stepped
// by whole engine frames) and once in plain Bullet with the settings the runtime gives
// it (friction anchors, sleeping thresholds, damping, the cap on spin), both before any
// clock starts, and both are stepped side by side, frame by frame, through three phases:
// falling, piling and resting (the pile asleep, the chain swinging). Every figure of a size
// comes from its least disturbed repeat; at the end the two worlds are compared (contact
// manifolds, awake bodies, poses to the bit). The same run at 300, 1,000 and 3,000 boxes
// follows (larger piles take longer to fall asleep, so their last phase may still settle).
// `--quick` runs 100 boxes once (a smoke run), `--boxes N` N boxes once. It exits 0 when the
// worlds are identical at every size and the main pile rests. The last line is
//   runtime/bullet frame ratio: R
// Allocations are counted in the steady state (the resting phase) with a replaced global
// operator new and a counting Bullet allocator.

#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/bullet_allocations.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"
#include "engine/testing/allocation_counter.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr float kDt = 0.02f;
constexpr int kFrames = 1300;
constexpr int kPileFrom = 100;     // the boxes have landed and pile up
constexpr int kSteadyFrom = 1000;  // the pile has settled and sleeps; only the chain swings
constexpr int kRepeats = 5;
constexpr float kMaxAngularVelocity = 7.0f;  // the runtime's default, rad/s

// ---- The world, as data ------------------------------------------------------------------

struct BoxLayout {
  engine::Vec3 position;
  engine::Quat rotation;
  engine::Vec3 size;
  float mass;
};

struct WorldLayout {
  std::vector<BoxLayout> statics;
  std::vector<BoxLayout> boxes;
  std::vector<BoxLayout> chain;  // link 0 hangs from the world, each next from the previous
  engine::Vec3 chainTop;
  float linkLength = 0.6f;
};

// A rotation that normalising leaves as it is: the scene's transform and the physics world
// each normalise what they are given, and a quaternion one rounding away from unit length
// would start the runtime's boxes a rounding apart from the plain world's.
engine::Quat SettledRotation(engine::Quat q) {
  for (int i = 0; i < 8; ++i) {
    const engine::Quat n = q.Normalized();
    if (n.x == q.x && n.y == q.y && n.z == q.z && n.w == q.w) break;
    q = n;
  }
  return q;
}

// `boxCount` boxes in six layers over a square grid, in a walled room sized to hold them.
WorldLayout MakeLayout(int boxCount) {
  WorldLayout s;
  const int perLayer = (boxCount + 5) / 6;
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(perLayer))));
  const float half = std::max(11.0f, side * 1.3f * 0.5f + 4.5f);
  const float span = half * 2.0f;
  s.statics.push_back({{0, -0.5f, 0}, {}, {span, 1, span}, 0});
  s.statics.push_back({{half - 0.5f, 3, 0}, {}, {1, 6, span}, 0});
  s.statics.push_back({{-(half - 0.5f), 3, 0}, {}, {1, 6, span}, 0});
  s.statics.push_back({{0, 3, half - 0.5f}, {}, {span, 6, 1}, 0});
  s.statics.push_back({{0, 3, -(half - 0.5f)}, {}, {span, 6, 1}, 0});
  const float origin = -side * 1.3f * 0.5f + 0.5f;
  int n = 0;
  for (int layer = 0; layer < 6 && n < boxCount; ++layer) {
    for (int i = 0; i < side && n < boxCount; ++i) {
      for (int k = 0; k < side && n < boxCount; ++k, ++n) {
        BoxLayout b;
        b.position = {origin + i * 1.3f + (layer % 2) * 0.3f, 2.0f + layer * 1.3f,
                      origin + k * 1.3f};
        b.rotation = SettledRotation(engine::Quat::Euler(static_cast<float>((n * 37) % 90),
                                                         static_cast<float>((n * 53) % 90),
                                                         static_cast<float>((n * 17) % 90)));
        const float edge = 0.6f + 0.1f * static_cast<float>(n % 4);
        b.size = {edge, edge * 0.8f, edge};
        b.mass = 1.0f + static_cast<float>(n % 3);
        s.boxes.push_back(b);
      }
    }
  }
  s.chainTop = {half - 3.5f, 14.0f, half - 3.5f};
  for (int i = 0; i < 20; ++i) {
    BoxLayout link;
    link.position = s.chainTop - engine::Vec3{0, s.linkLength * (static_cast<float>(i) + 0.5f), 0};
    link.size = {0.2f, s.linkLength * 0.9f, 0.2f};
    link.mass = 0.5f;
    s.chain.push_back(link);
  }
  // Give the chain a swing so it keeps working.
  return s;
}

// ---- The runtime world ---------------------------------------------------------------------

// What room objects carry in the game: a component that listens for hard impacts (material
// sounds and debris). Every fourth box has one.
size_t gImpacts = 0;
class ImpactListener : public engine::Component {
  BRAKKON_COMPONENT(ImpactListener)

 public:
  void OnCollisionEnter(const engine::Collision& c) override {
    if (c.relativeVelocity.SqrLength() > 4.0f) ++gImpacts;
  }
};

struct RuntimeWorld {
  engine::Engine engine;
  std::vector<engine::SceneObject*> bodies;

  explicit RuntimeWorld(const WorldLayout& layout) {
    using namespace engine;
    SceneObject* room = engine.CreateObject("Room");
    for (const BoxLayout& w : layout.statics) {
      SceneObject* o = engine.CreateObject("Wall", room);
      o->GetTransform().SetPositionAndRotation(w.position, w.rotation);
      o->AddComponent<BoxCollider>()->size = w.size;
    }
    for (const BoxLayout& b : layout.boxes) {
      bodies.push_back(MakeBody(b));
      if (bodies.size() % 4 == 0) bodies.back()->AddComponent<ImpactListener>();
    }
    RigidBody* previous = nullptr;
    for (const BoxLayout& l : layout.chain) {
      SceneObject* o = MakeBody(l);
      auto* j = o->AddComponent<CharacterJoint>();
      // The anchors as the layout has them (worked out from the poses they would carry
      // those poses' rounding).
      j->anchor = {0, layout.linkLength * 0.5f, 0};
      j->autoConfigureConnectedAnchor = false;
      j->connectedAnchor =
          previous ? engine::Vec3{0, -layout.linkLength * 0.5f, 0} : layout.chainTop;
      j->connectedBody = previous;
      previous = o->GetComponent<RigidBody>();
      bodies.push_back(o);
    }
    bodies.back()->GetComponent<RigidBody>()->SetVelocity({3, 0, 0});
    // Into the physics world now (bodies, colliders, joints), not in the first timed frame.
    PhysicsSystem::Of(engine).SyncTransforms();
  }

  engine::SceneObject* MakeBody(const BoxLayout& b) {
    using namespace engine;
    SceneObject* o = engine.CreateObject("Box");
    o->GetTransform().SetPositionAndRotation(b.position, b.rotation);
    o->AddComponent<BoxCollider>()->size = b.size;
    o->AddComponent<RigidBody>()->mass = b.mass;
    return o;
  }

  void Frame() { engine.Frame(kDt); }
  // The pose as the physics world holds it (the transform's copy is normalised again).
  engine::Vec3 Position(size_t i) const {
    return bodies[i]->GetComponent<engine::RigidBody>()->GetPosition();
  }
  engine::Quat Rotation(size_t i) const {
    return bodies[i]->GetComponent<engine::RigidBody>()->GetRotation();
  }
  size_t Awake() const {
    size_t n = 0;
    for (engine::SceneObject* o : bodies)
      n += o->GetComponent<engine::RigidBody>()->IsSleeping() ? 0 : 1;
    return n;
  }
  size_t Manifolds() { return engine::PhysicsSystem::Of(engine).World().ManifoldCount(); }
};

// ---- The same world in plain Bullet, as the runtime configures it ------------------------

btVector3 Bt(const engine::Vec3& v) {
  return {v.x, v.y, v.z};
}
btQuaternion Bt(const engine::Quat& q) {
  return {q.x, q.y, q.z, q.w};
}

btDefaultCollisionConstructionInfo Pools() {
  btDefaultCollisionConstructionInfo pools;
  pools.m_defaultMaxPersistentManifoldPoolSize = 8192;
  pools.m_defaultMaxCollisionAlgorithmPoolSize = 16384;
  return pools;
}

struct BulletWorld {
  btDefaultCollisionConfiguration configuration{Pools()};
  btCollisionDispatcher dispatcher{&configuration};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &configuration};
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> statics;
  std::vector<std::unique_ptr<btRigidBody>> bodies;
  std::vector<std::unique_ptr<btTypedConstraint>> joints;

  static std::unique_ptr<btBoxShape> Box(const engine::Vec3& size) {
    const btVector3 half = Bt(size) * 0.5f;
    auto box = std::make_unique<btBoxShape>(half);
    box->setMargin(std::min(0.04f, std::min(half.x(), std::min(half.y(), half.z())) * 0.5f));
    return box;
  }

  explicit BulletWorld(const WorldLayout& layout) {
    world.setGravity(btVector3(0, -9.81f, 0));
    world.setForceUpdateAllAabbs(false);
    world.getSolverInfo().m_solverMode |=
        SOLVER_USE_2_FRICTION_DIRECTIONS | SOLVER_ENABLE_FRICTION_DIRECTION_CACHING;
    for (const BoxLayout& w : layout.statics) {
      shapes.push_back(Box(w.size));
      auto o = std::make_unique<btCollisionObject>();
      o->setCollisionShape(shapes.back().get());
      o->setWorldTransform(btTransform(Bt(w.rotation), Bt(w.position)));
      o->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
      world.addCollisionObject(o.get(), btBroadphaseProxy::StaticFilter,
                               btBroadphaseProxy::AllFilter ^ (btBroadphaseProxy::StaticFilter |
                                                               btBroadphaseProxy::KinematicFilter));
      statics.push_back(std::move(o));
    }
    for (const BoxLayout& b : layout.boxes)
      MakeBody(b);
    btRigidBody* previous = nullptr;
    for (const BoxLayout& l : layout.chain) {
      btRigidBody* rb = MakeBody(l);
      const btTransform frameA(btQuaternion::getIdentity(),
                               btVector3(0, layout.linkLength * 0.5f, 0));
      std::unique_ptr<btConeTwistConstraint> c;
      if (previous) {
        const btTransform frameB(btQuaternion::getIdentity(),
                                 btVector3(0, -layout.linkLength * 0.5f, 0));
        c = std::make_unique<btConeTwistConstraint>(*rb, *previous, frameA, frameB);
      } else {
        const btTransform frameB(btQuaternion::getIdentity(), Bt(layout.chainTop));
        c = std::make_unique<btConeTwistConstraint>(*rb, btTypedConstraint::getFixedBody(), frameA,
                                                    frameB);
      }
      const float d2r = 3.14159265f / 180.0f;
      c->setLimit(40.0f * d2r, 40.0f * d2r, 70.0f * d2r);
      world.addConstraint(c.get(), true);
      joints.push_back(std::move(c));
      previous = rb;
    }
    bodies.back()->setLinearVelocity(btVector3(3, 0, 0));
  }

  btRigidBody* MakeBody(const BoxLayout& b) {
    shapes.push_back(Box(b.size));
    btVector3 inertia;
    shapes.back()->calculateLocalInertia(b.mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo info(b.mass, nullptr, shapes.back().get(), inertia);
    info.m_friction = 0.6f;
    info.m_restitution = 0.0f;
    info.m_linearSleepingThreshold = 0.2f;
    info.m_angularSleepingThreshold = 0.6f;
    auto rb = std::make_unique<btRigidBody>(info);
    rb->setCollisionFlags(rb->getCollisionFlags() | btCollisionObject::CF_HAS_FRICTION_ANCHOR);
    rb->setWorldTransform(btTransform(Bt(b.rotation.Normalized()), Bt(b.position)));
    rb->setInterpolationWorldTransform(rb->getWorldTransform());
    rb->updateInertiaTensor();  // for the rotation just set
    // The runtime's default angular drag of 0.05 as a Bullet damping factor.
    const float angular = 1.0f - std::pow(1.0f + 0.05f * kDt, -1.0f / kDt);
    rb->setDamping(0.0f, angular);
    world.addRigidBody(rb.get(), btBroadphaseProxy::DefaultFilter, btBroadphaseProxy::AllFilter);
    bodies.push_back(std::move(rb));
    return bodies.back().get();
  }

  void Frame() {
    world.stepSimulation(kDt, 0, kDt);
    // The runtime's default cap on spin (7 rad/s), applied after each step as it does.
    for (const auto& rb : bodies) {
      if (!rb->isActive()) continue;
      const btVector3 w = rb->getAngularVelocity();
      const float len = w.length();
      if (len > kMaxAngularVelocity) rb->setAngularVelocity(w * (kMaxAngularVelocity / len));
    }
  }
  size_t Awake() const {
    size_t n = 0;
    for (const auto& rb : bodies)
      n += rb->isActive() ? 1 : 0;
    return n;
  }
  size_t Manifolds() { return static_cast<size_t>(dispatcher.getNumManifolds()); }
  engine::Vec3 Position(size_t i) const {
    const btVector3& p = bodies[i]->getWorldTransform().getOrigin();
    return {p.x(), p.y(), p.z()};
  }
  engine::Quat Rotation(size_t i) const {
    const btQuaternion q = bodies[i]->getWorldTransform().getRotation();
    return {q.x(), q.y(), q.z(), q.w()};
  }
};

struct Totals {
  double runtime[3] = {0, 0, 0};  // falling, piling, resting phases
  double bullet[3] = {0, 0, 0};
  double Runtime() const { return runtime[0] + runtime[1] + runtime[2]; }
  double Bullet() const { return bullet[0] + bullet[1] + bullet[2]; }
};

int Phase(int frame) {
  return frame < kPileFrom ? 0 : (frame < kSteadyFrom ? 1 : 2);
}

// One run of a world on both sides, frame by frame: the least disturbed repeat's times,
// the last repeat's steady-state allocations, and how both worlds ended.
struct Run {
  Totals best;
  size_t steadyNew = 0, steadyBulletRuntime = 0, steadyNewRaw = 0, steadyBulletRaw = 0;
  float maxDifference = 0.0f;  // m, between the two worlds' bodies at the end
  bool sameRotations = true;
  size_t manifolds[2] = {0, 0};     // runtime, bullet (at the end)
  size_t awake[2] = {0, 0};         // runtime, bullet (at the end)
  size_t awakeResting[2] = {0, 0};  // runtime, bullet (when the resting phase begins)
  bool Identical() const {
    // The same code on the same input in one process: the same to the bit.
    return manifolds[0] == manifolds[1] && awake[0] == awake[1] &&
           awakeResting[0] == awakeResting[1] && maxDifference == 0.0f && sameRotations;
  }
};

Run RunBothSides(const WorldLayout& layout, int repeats, bool printRepeats) {
  Run run;
  for (int i = 0; i < 3; ++i)
    run.best.runtime[i] = run.best.bullet[i] = 1e30 / 6;
  for (int rep = 0; rep < repeats; ++rep) {
    // Both worlds are built before any clock starts.
    auto runtime = std::make_unique<RuntimeWorld>(layout);
    auto bullet = std::make_unique<BulletWorld>(layout);
    Totals t;
    size_t newRuntime = 0, alignedRuntime = 0, newRaw = 0, alignedRaw = 0;
    for (int f = 0; f < kFrames; ++f) {
      const bool steady = f >= kSteadyFrom;
      if (f == kSteadyFrom) {
        run.awakeResting[0] = runtime->Awake();
        run.awakeResting[1] = bullet->Awake();
      }
      // Runtime frame.
      size_t n0 = engine::testing::AllocationCount(), b0 = engine::physics::BulletAllocationCount();
      auto start = Clock::now();
      runtime->Frame();
      auto end = Clock::now();
      if (steady) {
        newRuntime += engine::testing::AllocationCount() - n0;
        alignedRuntime += engine::physics::BulletAllocationCount() - b0;
      }
      t.runtime[Phase(f)] += std::chrono::duration<double>(end - start).count();
      // Bullet alone.
      n0 = engine::testing::AllocationCount();
      b0 = engine::physics::BulletAllocationCount();
      start = Clock::now();
      bullet->Frame();
      end = Clock::now();
      if (steady) {
        newRaw += engine::testing::AllocationCount() - n0;
        alignedRaw += engine::physics::BulletAllocationCount() - b0;
      }
      t.bullet[Phase(f)] += std::chrono::duration<double>(end - start).count();
    }
    // The least disturbed repeat (least time on both sides together) gives every figure:
    // both sides of a ratio come from the same repeat, so a quiet moment on one side and a
    // busy one on the other cannot make it.
    if (t.Runtime() + t.Bullet() < run.best.Runtime() + run.best.Bullet()) run.best = t;
    if (printRepeats) {
      std::printf("repeat %d: runtime %.1f ms, bullet %.1f ms, ratio %.3f\n", rep,
                  t.Runtime() * 1e3, t.Bullet() * 1e3, t.Runtime() / t.Bullet());
    }
    if (rep == repeats - 1) {
      run.steadyNew = newRuntime;
      run.steadyBulletRuntime = alignedRuntime;
      run.steadyNewRaw = newRaw;
      run.steadyBulletRaw = alignedRaw;
      for (size_t i = 0; i < runtime->bodies.size(); ++i) {
        run.maxDifference =
            std::max(run.maxDifference, (runtime->Position(i) - bullet->Position(i)).Length());
        const engine::Quat a = runtime->Rotation(i), b = bullet->Rotation(i);
        run.sameRotations =
            run.sameRotations && a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
      }
      run.manifolds[0] = runtime->Manifolds();
      run.manifolds[1] = bullet->Manifolds();
      run.awake[0] = runtime->Awake();
      run.awake[1] = bullet->Awake();
    }
  }
  return run;
}

}  // namespace

int main(int argc, char** argv) {
  // --quick: 100 boxes once (a smoke run); --boxes N: N boxes once, no scale runs (for a
  // profiler).
  const bool quick = argc > 1 && std::string(argv[1]) == "--quick";
  const int only = argc > 2 && std::string(argv[1]) == "--boxes" ? std::atoi(argv[2]) : 0;
  if (argc > 1 && !quick && only <= 0) {
    std::fprintf(stderr, "usage: %s [--quick | --boxes N]\n", argv[0]);
    return 2;
  }
  engine::physics::CountBulletAllocations();
  engine::Log::SetLevel(engine::Log::Level::Warning);
  const WorldLayout layout = MakeLayout(quick ? 100 : (only > 0 ? only : 600));
  const size_t bodies = layout.boxes.size() + layout.chain.size();
  std::printf(
      "stress world: %zu dynamic boxes, %zu jointed links, %zu static walls, %d frames of %.2f s\n",
      layout.boxes.size(), layout.chain.size(), layout.statics.size(), kFrames, kDt);
  const bool once = quick || only > 0;
  const Run run = RunBothSides(layout, once ? 1 : kRepeats, true);
  const Totals& best = run.best;

  const char* names[3] = {"falling", "piling", "resting"};
  const int first[4] = {0, kPileFrom, kSteadyFrom, kFrames};
  for (int i = 0; i < 3; ++i) {
    const int frames = first[i + 1] - first[i];
    std::printf(
        "  %-8s (frames %3d-%3d) runtime %7.3f ms/frame  bullet %7.3f ms/frame  ratio %.3f\n",
        names[i], first[i], first[i + 1] - 1, best.runtime[i] * 1e3 / frames,
        best.bullet[i] * 1e3 / frames, best.runtime[i] / best.bullet[i]);
  }
  std::printf("impacts heard by listeners (last repeat): %zu\n",
              gImpacts / static_cast<size_t>(once ? 1 : kRepeats));
  std::printf("resting phase begins with %zu (runtime) / %zu (bullet) of %zu bodies awake\n",
              run.awakeResting[0], run.awakeResting[1], bodies);
  std::printf("at the end: %zu / %zu contact manifolds, %zu / %zu of %zu bodies awake\n",
              run.manifolds[0], run.manifolds[1], run.awake[0], run.awake[1], bodies);
  std::printf("largest position difference runtime vs bullet world at the end: %.6f m\n",
              run.maxDifference);
  std::printf("both worlds identical at the end: %s\n", run.Identical() ? "yes" : "NO");
  // Resting means the pile asleep: only the chain's links still move.
  const bool rests =
      run.awakeResting[0] == layout.chain.size() && run.awakeResting[1] == layout.chain.size();
  std::printf("the pile asleep in the resting phase: %s\n", rests ? "yes" : "NO");
  const int steadyFrames = kFrames - kSteadyFrom;
  std::printf("steady-state allocations over %d frames (operator new / Bullet aligned alloc):\n",
              steadyFrames);
  std::printf("  runtime frame: %zu / %zu   (%.3f per frame)\n", run.steadyNew,
              run.steadyBulletRuntime,
              static_cast<double>(run.steadyNew + run.steadyBulletRuntime) / steadyFrames);
  std::printf("  bullet alone:  %zu / %zu\n", run.steadyNewRaw, run.steadyBulletRaw);

  // The same world at other sizes, fewer repeats each.
  bool allIdentical = run.Identical() && rests;
  for (const int count : {300, 1000, 3000}) {
    if (once) break;
    const WorldLayout scaled = MakeLayout(count);
    const Run r = RunBothSides(scaled, 3, false);
    allIdentical = allIdentical && r.Identical();
    std::printf(
        "scale %4zu bodies: runtime %8.1f ms, bullet %8.1f ms, ratio %.3f, identical %s, "
        "awake in the resting phase %zu\n",
        scaled.boxes.size() + scaled.chain.size(), r.best.Runtime() * 1e3, r.best.Bullet() * 1e3,
        r.best.Runtime() / r.best.Bullet(), r.Identical() ? "yes" : "NO", r.awakeResting[0]);
  }
  std::printf("runtime/bullet frame ratio: %.3f\n", best.Runtime() / best.Bullet());
  return allIdentical ? 0 : 1;
}
