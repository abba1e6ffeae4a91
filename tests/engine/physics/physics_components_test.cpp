// The physics components inside the engine's frame loop: callbacks, queries, joints,
// transforms, activation and determinism.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collision.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/physics/spring_joint.h"
#include "engine/testing/allocation_counter.h"

namespace engine {
namespace {

/// Records every physics callback its object receives; optional hooks act on them.
class Recorder : public Component {
  BRAKKON_COMPONENT(Recorder)

 public:
  // One callback, copied out so that it can be checked after the callback has returned. Trigger
  // entries fill only the two strings. The normal, point and own collider come from the first
  // contact and keep their defaults when there was none.
  struct Entry {
    std::string what;
    std::string other;
    Vec3 relativeVelocity;
    Vec3 normal;
    Vec3 point;
    int contacts = 0;
    Collider* thisCollider = nullptr;
  };
  std::vector<Entry> log;
  // Both hooks run after the entry is logged, so the record stands even if the hook switches the
  // object off. An empty hook is skipped.
  std::function<void(const Collision&)> onEnter;
  std::function<void(Collider&)> onTriggerEnter;
  // Negative until a joint breaks, which is how the tests tell that none has.
  float jointBreakForce = -1.0f;

  // Matches the whole name, so "enter" does not count "trigger enter".
  int Count(const std::string& what) const {
    int n = 0;
    for (const Entry& e : log)
      n += e.what == what;
    return n;
  }
  // Null when nothing matches. The pointer leads into `log` and may dangle once another entry is
  // added, so use it before running more frames.
  const Entry* First(const std::string& what) const {
    for (const Entry& e : log)
      if (e.what == what) return &e;
    return nullptr;
  }

  void OnCollisionEnter(const Collision& c) override {
    Add("enter", c);
    if (onEnter) onEnter(c);
  }
  void OnCollisionStay(const Collision& c) override { Add("stay", c); }
  void OnCollisionExit(const Collision& c) override { Add("exit", c); }
  void OnTriggerEnter(Collider& other) override {
    AddTrigger("trigger enter", other);
    if (onTriggerEnter) onTriggerEnter(other);
  }
  void OnTriggerStay(Collider& other) override { AddTrigger("trigger stay", other); }
  void OnTriggerExit(Collider& other) override { AddTrigger("trigger exit", other); }
  void OnJointBreak(float force) override { jointBreakForce = force; }

 private:
  // A trigger callback brings only the other collider, so there is no velocity or contact to copy.
  void AddTrigger(const char* what, Collider& other) {
    Entry e;
    e.what = what;
    e.other = other.GetSceneObject().GetName();
    log.push_back(e);
  }
  void Add(const char* what, const Collision& c) {
    Entry e;
    e.what = what;
    e.other = c.gameObject->GetName();
    e.relativeVelocity = c.relativeVelocity;
    e.contacts = c.ContactCount();
    // GetContact(0) needs at least one contact, and a collision may come without any.
    if (e.contacts > 0) {
      e.normal = c.GetContact(0).normal;
      e.point = c.GetContact(0).point;
      e.thisCollider = c.GetContact(0).thisCollider;
      // Checked inside the callback, so each test that logs a collision with contacts also checks
      // that the contact and the collision name the same other collider.
      EXPECT_EQ(c.GetContact(0).otherCollider, c.collider);
    }
    log.push_back(e);
  }
};

// Each test gets an Engine of its own, so objects and bodies do not carry over from one test to
// the next.
class PhysicsScene : public ::testing::Test {
 protected:
  // Centred at y = -0.5 and 1 m thick, so its top is at y = 0 and a unit box rests on it with its
  // centre at 0.5. The pose and size are set before the sync so that it finds both.
  SceneObject* MakeFloor() {
    SceneObject* o = engine.CreateObject("Floor");
    o->GetTransform().SetPosition({0, -0.5f, 0});
    o->AddComponent<BoxCollider>()->size = {40, 1, 40};
    Physics::SyncTransforms();
    return o;
  }
  // `position` is in world space even when a parent is given. The mass is assigned after the
  // component is added, so the tests also rely on the body taking up field values set later.
  SceneObject* MakeBox(const std::string& name, const Vec3& position, float mass = 1.0f,
                       SceneObject* parent = nullptr) {
    SceneObject* o = engine.CreateObject(name, parent);
    o->GetTransform().SetPosition(position);
    o->AddComponent<BoxCollider>();
    o->AddComponent<RigidBody>()->mass = mass;
    return o;
  }
  // Frames of 0.02 s, so 50 make a second. Tests such as FieldChangesApplyToTheWorld count on one
  // physics step in each.
  void Frames(int n) {
    for (int i = 0; i < n; ++i)
      engine.Frame(0.02);
  }
  static Vec3 Pos(SceneObject* o) { return o->GetTransform().GetPosition(); }

  Engine engine;
};

// ---- Collisions ----------------------------------------------------------------------

TEST_F(PhysicsScene, CollisionBeginCarriesImpactSpeedContactsAndBothColliders) {
  SceneObject* floor = MakeFloor();
  auto* floorLog = floor->AddComponent<Recorder>();
  // The lower face starts 4.5 m up: sqrt(2 x 9.81 x 4.5) = 9.4 m/s on landing, after about 48
  // frames. Some 100 of the 150 frames remain for the stays.
  SceneObject* box = MakeBox("Box", {0, 5, 0});
  auto* boxLog = box->AddComponent<Recorder>();
  Frames(150);

  ASSERT_EQ(boxLog->Count("enter"), 1);
  ASSERT_EQ(floorLog->Count("enter"), 1);
  EXPECT_GT(boxLog->Count("stay"), 50);
  // The ASSERTs above make sure that First does not return null. Both references lead into the
  // logs, so their checks come before more frames are run.
  const Recorder::Entry& b = *boxLog->First("enter");
  EXPECT_EQ(b.other, "Floor");
  EXPECT_GT(b.contacts, 0);
  EXPECT_EQ(b.thisCollider, box->GetComponent<BoxCollider>());
  // The struck surface's normal (the floor's, pointing up) and the full impact speed,
  // measured before the solve: the floor moves up at ~9.4 m/s relative to the box.
  EXPECT_NEAR(b.normal.y, 1.0f, 1e-3f);
  EXPECT_NEAR(b.point.y, 0.0f, 0.05f);
  EXPECT_GT(b.relativeVelocity.y, 8.5f);
  EXPECT_LT(b.relativeVelocity.Length(), 10.5f);
  const Recorder::Entry& f = *floorLog->First("enter");
  EXPECT_EQ(f.other, "Box");
  EXPECT_NEAR(f.normal.y, -1.0f, 1e-3f);
  // Each side hears the collision from its own point of view: the normals are opposed and so are
  // the velocities.
  EXPECT_NEAR(f.relativeVelocity.y, -b.relativeVelocity.y, 1e-4f);
  // The pose came back to the transform.
  EXPECT_NEAR(Pos(box).y, 0.5f, 0.05f);
  // Once the box sleeps the resting contact goes quiet (no stays, no exit), until woken.
  Frames(100);
  ASSERT_TRUE(box->GetComponent<RigidBody>()->IsSleeping());
  // Taken once the box is asleep, so a single stay in the next 20 frames would show.
  const int stays = boxLog->Count("stay");
  Frames(20);
  EXPECT_EQ(boxLog->Count("stay"), stays);
  EXPECT_EQ(boxLog->Count("exit"), 0);
  box->GetComponent<RigidBody>()->WakeUp();
  Frames(1);
  // Exactly one stay for the one frame awake, and no second enter: the contact lasted through the
  // sleep.
  EXPECT_EQ(boxLog->Count("stay"), stays + 1);
  EXPECT_EQ(boxLog->Count("enter"), 1);
}

/// Hears only where contacts start and end (most of the game's listeners: sounds, damage).
class StartsAndEnds : public Component {
  BRAKKON_COMPONENT(StartsAndEnds)

 public:
  // OnCollisionStay is not overridden here, which is what sets this listener apart from Recorder
  // in the test below.
  int enters = 0, exits = 0;
  void OnCollisionEnter(const Collision&) override { ++enters; }
  void OnCollisionExit(const Collision&) override { ++exits; }
};

// The world copies lasting contacts only for listeners that follow them: a box whose only
// listener hears starts and ends still hears both, and a floor that follows stays gets them.
TEST_F(PhysicsScene, StaysGoOnlyToListenersThatFollowThem) {
  SceneObject* floor = MakeFloor();
  auto* floorLog = floor->AddComponent<Recorder>();
  // Falls 0.5 m in about 16 frames, which leaves some 24 of the 40 for the floor's stays to pass
  // 20.
  SceneObject* box = MakeBox("Box", {0, 1, 0});
  auto* boxEnds = box->AddComponent<StartsAndEnds>();
  Frames(40);
  EXPECT_EQ(boxEnds->enters, 1);
  EXPECT_GT(floorLog->Count("stay"), 20);
  // At 20 m/s the box rises about 0.4 m a frame, so five frames are plenty to part the pair.
  box->GetComponent<RigidBody>()->SetVelocity({0, 20, 0});
  Frames(5);
  EXPECT_EQ(boxEnds->exits, 1);
  EXPECT_EQ(floorLog->Count("exit"), 1);
}

// Continuous detection stops a fast body at the wall with a predicted contact the step
// before it touches; the impact must still report the full approach speed.
class FastImpactTest
    : public PhysicsScene,
      public ::testing::WithParamInterface<std::tuple<CollisionDetectionMode, float>> {};

TEST_P(FastImpactTest, ReportsTheFullApproachSpeed) {
  const auto [mode, gap] = GetParam();
  SceneObject* wall = engine.CreateObject("Wall");
  wall->GetTransform().SetPosition({0, 0, 5});
  wall->AddComponent<BoxCollider>()->size = {10, 10, 1};
  // Without gravity the box still moves at 60 m/s straight along z when it meets the wall.
  Physics::SetGravity({0, 0, 0});
  // The wall's near face is at z = 4.5 and the box reaches 0.5 ahead of its centre. With a gap of
  // 0.3 the centre starts at 3.7 and the front face at 4.2.
  SceneObject* box = MakeBox("Bullet", {0, 0, 5 - 0.5f - 0.5f - gap}, 0.1f);
  box->GetComponent<BoxCollider>()->size = {1, 1, 1};
  auto* body = box->GetComponent<RigidBody>();
  body->collisionDetectionMode = mode;
  auto* log = box->AddComponent<Recorder>();
  Physics::SyncTransforms();
  body->SetVelocity({0, 0, 60});
  // The box covers 1.2 m a step, so gaps of 0.1 and 0.3 close within the first step and a gap of 2
  // in the second.
  Frames(10);
  ASSERT_EQ(log->Count("enter"), 1);
  // A speed read after the wall had begun to stop the box would fall well short of 60.
  EXPECT_NEAR(log->First("enter")->relativeVelocity.Length(), 60.0f, 1.0f);
  // Under continuous detection the contact lies on the struck face of the wall. (A discrete
  // body this fast may already be deep inside the wall when the contact is found.)
  if (mode != CollisionDetectionMode::Discrete) {
    EXPECT_NEAR(log->First("enter")->point.z, 4.5f, 0.01f);
    EXPECT_NEAR(log->First("enter")->normal.z, -1.0f, 1e-3f);
  }
}

// Two modes times three gaps: six runs.
INSTANTIATE_TEST_SUITE_P(
    Modes, FastImpactTest,
    ::testing::Combine(::testing::Values(CollisionDetectionMode::Discrete,
                                         CollisionDetectionMode::ContinuousDynamic),
                       ::testing::Values(0.1f, 0.3f, 2.0f)));

TEST_F(PhysicsScene, ChildCollidersJoinTheParentBodyAndBothObjectsHearCollisions) {
  MakeFloor();
  SceneObject* root = engine.CreateObject("Root");
  root->GetTransform().SetPosition({0, 3, 0});
  auto* body = root->AddComponent<RigidBody>();
  auto* rootLog = root->AddComponent<Recorder>();
  SceneObject* foot = engine.CreateObject("Foot", root);
  foot->GetTransform().SetLocalPosition({0, -1, 0});
  auto* footCollider = foot->AddComponent<SphereCollider>();
  auto* footLog = foot->AddComponent<Recorder>();
  // Holds before any frame has run: the child's collider finds the body above it as soon as it is
  // added.
  EXPECT_EQ(footCollider->GetAttachedRigidbody(), body);
  Frames(150);
  // One touch of the foot is heard once by the body's object and once by the collider's own.
  EXPECT_EQ(rootLog->Count("enter"), 1);
  EXPECT_EQ(footLog->Count("enter"), 1);
  // The root hangs a metre above its resting foot (radius 0.5).
  EXPECT_NEAR(Pos(root).y, 1.5f, 0.05f);
  EXPECT_NEAR(Pos(foot).y, 0.5f, 0.05f);
  // The foot is the body's only collider, so the centre of mass lies at the foot and not at the
  // root's 1.5.
  EXPECT_NEAR(body->GetWorldCenterOfMass().y, 0.5f, 0.05f);
}

TEST_F(PhysicsScene, CallbacksMayDestroyAndPushSafely) {
  MakeFloor();
  // The lower face starts 1.5 m up and lands after about 28 frames, so the callback fires well
  // inside the 60.
  SceneObject* doomed = MakeBox("Doomed", {0, 2, 0});
  SceneObject* pushed = MakeBox("Pushed", {3, 0.5f, 0});
  auto* log = doomed->AddComponent<Recorder>();
  log->onEnter = [&](const Collision&) {
    // 500 N s on 1 kg is 500 m/s upwards, so the box is far above 2 m by the end if the push given
    // inside the callback took effect.
    pushed->GetComponent<RigidBody>()->AddForce({0, 500, 0}, ForceMode::Impulse);
    engine.Destroy(doomed);
    doomed->SetActive(false);  // out of the world at once; destroyed at the end of the frame
  };
  // Taken while the object still exists; the pointer must not be used once the object is
  // destroyed, but the id can still be resolved, to null.
  const ObjectId id = doomed->Id();
  Frames(60);
  EXPECT_EQ(Object::Resolve(id), nullptr);
  EXPECT_GT(Pos(pushed).y, 2.0f);
  // Only the pushed box's body is left; the floor has no RigidBody and does not count.
  EXPECT_EQ(PhysicsSystem::Current()->World().BodyCount(), 1u);
}

// A lamp that breaks on impact switches itself off in its own callback; the bullet that
// struck it must still hear of the hit, whichever of the two is told first.
TEST_F(PhysicsScene, BothSidesHearAContactEvenWhenOneSwitchesItselfOff) {
  SceneObject* a = MakeBox("A", {0, 0, 0});
  SceneObject* b = MakeBox("B", {3, 0, 0});
  // No gravity, so B stays where it is and A meets it head on.
  Physics::SetGravity({0, 0, 0});
  auto* logA = a->AddComponent<Recorder>();
  auto* logB = b->AddComponent<Recorder>();
  // Both sides switch themselves off, so whichever is told first is already inactive when the
  // other's turn comes.
  logA->onEnter = [&](const Collision&) { a->SetActive(false); };
  logB->onEnter = [&](const Collision&) { b->SetActive(false); };
  a->GetComponent<RigidBody>()->SetVelocity({10, 0, 0});
  // The 2 m between the faces closes at 10 m/s in about 10 frames.
  Frames(30);
  // Set back before the ASSERTs, which leave the test at once when they fail.
  Physics::SetGravity({0, -9.81f, 0});
  ASSERT_EQ(logA->Count("enter"), 1);
  ASSERT_EQ(logB->Count("enter"), 1);
  EXPECT_EQ(logA->First("enter")->other, "B");
  EXPECT_EQ(logB->First("enter")->other, "A");
}

// ---- Triggers ------------------------------------------------------------------------

TEST_F(PhysicsScene, TriggerEnterStayExitReachBothSides) {
  SceneObject* zone = engine.CreateObject("Zone");
  zone->GetTransform().SetPosition({0, 5, 0});
  auto* zoneCollider = zone->AddComponent<BoxCollider>();
  zoneCollider->size = {4, 1, 4};
  zoneCollider->isTrigger = true;
  auto* zoneLog = zone->AddComponent<Recorder>();
  SceneObject* ball = engine.CreateObject("Ball");
  ball->GetTransform().SetPosition({0, 8, 0});
  ball->AddComponent<SphereCollider>()->radius = 0.25f;
  auto* body = ball->AddComponent<RigidBody>();
  // Without gravity the ball crosses the zone at a steady 5 m/s.
  body->useGravity = false;
  auto* ballLog = ball->AddComponent<Recorder>();
  body->SetVelocity({0, -5, 0});
  // The zone spans y = 4.5 to 5.5, so the ball overlaps it while its centre goes from 5.75 to
  // 4.25: 1.5 m, or about 15 frames, enough for the ten stays. After 60 frames it is near y = 2.
  Frames(60);
  for (Recorder* r : {zoneLog, ballLog}) {
    EXPECT_EQ(r->Count("trigger enter"), 1);
    EXPECT_EQ(r->Count("trigger exit"), 1);
    EXPECT_GE(r->Count("trigger stay"), 10);
    // An overlap with a trigger must not be reported as a collision as well.
    EXPECT_EQ(r->Count("enter"), 0);
  }
  EXPECT_EQ(zoneLog->First("trigger enter")->other, "Ball");
  EXPECT_EQ(ballLog->First("trigger enter")->other, "Zone");
  EXPECT_LT(Pos(ball).y, 3.0f);  // passed straight through
}

TEST_F(PhysicsScene, KinematicBodyTriggersAStaticTrigger) {
  SceneObject* zone = engine.CreateObject("Zone");
  auto* c = zone->AddComponent<BoxCollider>();
  c->isTrigger = true;
  auto* zoneLog = zone->AddComponent<Recorder>();
  SceneObject* mover = MakeBox("Mover", {5, 0, 0});
  mover->GetComponent<RigidBody>()->isKinematic = true;
  // The mover is known to the world away from the zone first, so the enter comes from the move and
  // not from its creation.
  Frames(2);
  mover->GetTransform().SetPosition({0, 0, 0});
  Frames(2);
  // Two frames inside the zone still give one enter.
  EXPECT_EQ(zoneLog->Count("trigger enter"), 1);
}

// ---- Queries -------------------------------------------------------------------------

TEST_F(PhysicsScene, RaycastSkipsIgnoreRaycastLayerAndInactiveObjects) {
  SceneObject* hidden = MakeBox("Hidden", {0, 0, 3});
  hidden->SetLayer(kIgnoreRaycastLayer);
  SceneObject* target = MakeBox("Target", {0, 0, 6});
  // Without gravity both boxes stay on the ray along z.
  for (SceneObject* o : {hidden, target})
    o->GetComponent<RigidBody>()->useGravity = false;
  Frames(1);

  RaycastHit hit;
  // No mask is given, so the default applies and the nearer box is passed over; the later cast
  // with kAllLayers strikes it.
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  EXPECT_EQ(&hit.collider->GetSceneObject(), target);
  EXPECT_EQ(hit.rigidbody.Get(), target->GetComponent<RigidBody>());
  // The target's near face: 6 - 0.5.
  EXPECT_NEAR(hit.distance, 5.5f, 1e-3f);
  ASSERT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit, kInfinity, kAllLayers));
  EXPECT_EQ(&hit.collider->GetSceneObject(), hidden);

  target->SetActive(false);
  // No frame runs in between: switching an object off takes it out of queries at once.
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));
  // The miss must clear what the earlier cast left in `hit`.
  EXPECT_TRUE(hit.Empty());
  target->SetActive(true);
  // Also fills `hit` with the target again, which the check after its destruction needs.
  EXPECT_TRUE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, hit));

  // A destroyed collider's hit reads as empty afterwards.
  engine.Destroy(target);
  // Destroy takes effect at the end of a frame, so one has to run.
  Frames(1);
  EXPECT_TRUE(hit.Empty());
  EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}));
}

TEST_F(PhysicsScene, OverlapSphereNonAllocWritesIntoTheCallersBuffer) {
  for (int i = 0; i < 8; ++i) {
    SceneObject* o = MakeBox("B" + std::to_string(i), {i * 1.5f, 0, 0});
    o->GetComponent<RigidBody>()->useGravity = false;
    // Boxes 0 to 3 go on layer 16 and the rest on layer 0, so a mask of 1 << 16 finds four of the
    // eight.
    o->SetLayer(i < 4 ? 16 : 0);
  }
  Frames(1);
  Collider* buffer[16] = {};
  int n;
  {
    // The scope holds the query alone, so the names and objects made above are not counted.
    engine::testing::AllocationCounter counter;
    n = Physics::OverlapSphereNonAlloc({0, 0, 0}, 10.0f, buffer, 1u << 16);
    EXPECT_EQ(counter.Count(), 0u);
  }
  EXPECT_EQ(n, 4);
  for (int i = 0; i < n; ++i)
    EXPECT_EQ(buffer[i]->GetSceneObject().GetLayer(), 16);
  // The last box is centred at x = 10.5, so its near face lies right on the 10 m sphere; the count
  // of 8 expects it to be included.
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 10.0f).size(), 8u);
  Collider* small[3] = {};
  // Eight colliders match but only three slots exist: the result is the number written, not the
  // number found.
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, 10.0f, small), 3);
}

// A blast's buffer may have grown in an earlier, larger room: a caller's buffer larger than
// anything the world holds makes the query no room of its own.
TEST_F(PhysicsScene, OverlapSphereNonAllocWithABufferLargerThanTheWorldAllocatesNothing) {
  for (int i = 0; i < 8; ++i)
    MakeBox("B" + std::to_string(i), {i * 1.5f, 0, 0})->GetComponent<RigidBody>()->useGravity =
        false;
  Frames(1);
  // Made before the counter starts, so its own allocation is not charged to the query.
  std::vector<Collider*> buffer(4096);
  int n;
  {
    engine::testing::AllocationCounter counter;
    n = Physics::OverlapSphereNonAlloc({0, 0, 0}, 20.0f, buffer);
    EXPECT_EQ(counter.Count(), 0u);
  }
  EXPECT_EQ(n, 8);
}

// More colliders than the query's room made at the start: every one is still found.
TEST_F(PhysicsScene, OverlapSphereNonAllocFindsEveryColliderOfALargeWorld) {
  constexpr int kColliders = 1500;
  for (int i = 0; i < kColliders; ++i) {
    SceneObject* o = engine.CreateObject("S" + std::to_string(i));
    // Rows of 40, a metre apart: collider 1499 stands at (19, 0, 37). The half-metre boxes do not
    // touch.
    o->GetTransform().SetPosition({static_cast<float>(i % 40), 0, static_cast<float>(i / 40)});
    o->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
  }
  Frames(1);
  std::vector<Collider*> buffer(4096);
  // The farthest box is less than 30 m from the centre, so the radius of 100 m takes in the whole
  // grid.
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({20, 0, 20}, 100.0f, buffer), kColliders);
  // One slot too few: the query must stop at the buffer's end and return 1499.
  std::vector<Collider*> small(kColliders - 1);
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({20, 0, 20}, 100.0f, small), kColliders - 1);
}

TEST_F(PhysicsScene, LayerCollisionMatrixUsesObjectLayers) {
  SceneObject* floor = MakeFloor();
  floor->SetLayer(9);
  SceneObject* ghost = MakeBox("Ghost", {0, 2, 0});
  ghost->SetLayer(8);
  // Keeps its default layer and shows that the floor still holds whatever is not on layer 8.
  SceneObject* solid = MakeBox("Solid", {3, 2, 0});
  Physics::IgnoreLayerCollision(8, 9);
  // Asked with the layers swapped: the setting holds for the pair in either order.
  EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
  Frames(60);
  // In 1.2 s of free fall the ghost drops about 7 m, far below the floor.
  EXPECT_LT(Pos(ghost).y, -1.0f);
  EXPECT_NEAR(Pos(solid).y, 0.5f, 0.05f);
}

// ---- Transforms and bodies -----------------------------------------------------------

TEST_F(PhysicsScene, MovedTransformTeleportsAndKinematicBodiesPush) {
  MakeFloor();
  SceneObject* box = MakeBox("Box", {0, 0.5f, 0});
  Frames(5);
  box->GetTransform().SetPosition({10, 0.5f, 0});
  Frames(1);
  // Moving the transform of a dynamic body puts the body there, and the step must not pull it
  // back.
  EXPECT_NEAR(Pos(box).x, 10.0f, 1e-3f);
  EXPECT_NEAR(box->GetComponent<RigidBody>()->GetPosition().x, 10.0f, 1e-3f);

  SceneObject* pusher = MakeBox("Pusher", {7, 0.5f, 0});
  pusher->GetComponent<RigidBody>()->isKinematic = true;
  Frames(1);
  // 0.05 m a frame is 2.5 m/s. The pusher ends at x = 10 with its front face at 10.5, so the box,
  // which began at 10, must have given way.
  for (int i = 1; i <= 60; ++i) {
    pusher->GetTransform().SetPosition({7.0f + i * 0.05f, 0.5f, 0});
    Frames(1);
  }
  EXPECT_GT(Pos(box).x, 10.4f);
  // MovePosition sweeps as well and the transform follows.
  auto* rb = pusher->GetComponent<RigidBody>();
  // A move of 2 m in a single frame, from 10 to 12.
  rb->MovePosition({12, 0.5f, 0});
  Frames(1);
  EXPECT_NEAR(Pos(pusher).x, 12.0f, 1e-4f);
}

TEST_F(PhysicsScene, GravityChangeWaitsForSleepingBodies) {
  MakeFloor();
  SceneObject* box = MakeBox("Box", {0, 0.5f, 0});
  auto* rb = box->GetComponent<RigidBody>();
  Frames(200);
  ASSERT_TRUE(rb->IsSleeping());
  Physics::SetGravity({0, 9.81f, 0});
  // The new value reads back at once, although the sleeping box does not feel it yet.
  EXPECT_EQ(Physics::GetGravity(), (Vec3{0, 9.81f, 0}));
  Frames(20);
  EXPECT_NEAR(Pos(box).y, 0.5f, 0.05f);
  rb->WakeUp();
  Frames(20);
  // Twenty frames at 9.81 m/s2 upwards lift the box by about 0.8 m, from 0.5 to roughly 1.3.
  EXPECT_GT(Pos(box).y, 1.0f);
}

TEST_F(PhysicsScene, FieldChangesApplyToTheWorld) {
  SceneObject* box = MakeBox("Box", {0, 10, 0}, 2.0f);
  auto* rb = box->GetComponent<RigidBody>();
  rb->useGravity = false;
  rb->AddForce({10, 0, 0});  // 2 kg: 0.1 m/s after one step
  Frames(1);
  EXPECT_NEAR(rb->GetVelocity().x, 0.1f, 1e-4f);
  rb->mass = 4.0f;
  // 10 N on 4 kg for 0.02 s adds 0.05 m/s to the 0.1 already there. With the old mass it would add
  // 0.1.
  rb->AddForce({10, 0, 0});
  Frames(1);
  EXPECT_NEAR(rb->GetVelocity().x, 0.15f, 1e-4f);
  // Drag times the step is 200, far above 1: the velocity must end at zero and not overshoot into
  // the opposite direction.
  rb->drag = 10000.0f;
  Frames(1);
  EXPECT_NEAR(rb->GetVelocity().x, 0.0f, 1e-4f);
  // A box grown to 4 m reaches further.
  box->GetComponent<BoxCollider>()->size = {4, 4, 4};
  Frames(1);
  // A ray at x = 1.8 passes a unit box, which reaches 0.5, but strikes one that reaches 2.
  EXPECT_TRUE(Physics::Raycast({1.8f, 20, 0}, {0, -1, 0}));
}

TEST_F(PhysicsScene, MeshColliderCanBeReplacedAtRunTime) {
  SceneObject* wall = engine.CreateObject("Wall");
  auto* mesh = wall->AddComponent<MeshCollider>();
  const std::vector<Vec3> quad = {{-5, 2, -5}, {5, 2, -5}, {5, 2, 5}, {-5, 2, 5}};
  // Both triangles are wound so that their normals point up, towards the ray. It comes down on the
  // diagonal they share.
  const std::vector<uint32_t> triangles = {0, 2, 1, 0, 3, 2};
  mesh->SetMesh(quad, triangles);
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 2.0f, 1e-4f);
  // Empty spans take the surface away, and the next cast sees that without a frame in between.
  mesh->SetMesh(std::span<const Vec3>{}, std::span<const uint32_t>{});
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
  const std::vector<uint32_t> broken = {0, 2, 9};  // index past the vertices: dropped
  mesh->SetMesh(quad, broken);
  EXPECT_FALSE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
}

TEST_F(PhysicsScene, AddingAndRemovingABodyTurnsStaticCollidersDynamicAndBack) {
  MakeFloor();
  SceneObject* crate = engine.CreateObject("Crate");
  crate->GetTransform().SetPosition({0, 3, 0});
  SceneObject* lid = engine.CreateObject("Lid", crate);
  // The lid is 0.2 thick, so it spans 0.5 to 0.7 above the crate's centre and lies flush on its
  // top.
  lid->GetTransform().SetLocalPosition({0, 0.6f, 0});
  lid->AddComponent<BoxCollider>()->size = {1, 0.2f, 1};
  crate->AddComponent<BoxCollider>();
  Frames(20);
  EXPECT_NEAR(Pos(crate).y, 3.0f, 1e-5f);  // static: stays in the air
  auto* rb = crate->AddComponent<RigidBody>();
  // Adding a body takes over colliders that already exist, those of child objects included, before
  // any frame runs.
  EXPECT_EQ(lid->GetComponent<BoxCollider>()->GetAttachedRigidbody(), rb);
  Frames(100);
  EXPECT_NEAR(Pos(crate).y, 0.5f, 0.05f);
  EXPECT_NEAR(Pos(lid).y, 1.1f, 0.05f);
  // Destroys the component only; the crate and its colliders stay.
  engine.Destroy(rb);
  Frames(2);
  EXPECT_EQ(lid->GetComponent<BoxCollider>()->GetAttachedRigidbody(), nullptr);
  // Static again, where it came to rest: something dropped on it lands on the lid.
  SceneObject* ball = engine.CreateObject("Ball");
  ball->GetTransform().SetPosition({0, 4, 0});
  ball->AddComponent<SphereCollider>()->radius = 0.25f;
  ball->AddComponent<RigidBody>();
  Frames(100);
  // The crate's centre at 0.5, the lid's top 0.7 above it and the ball's radius of 0.25 make 1.45.
  EXPECT_NEAR(Pos(ball).y, 1.45f, 0.05f);
}

// A body inside another: when the inner one goes, its colliders join the outer body, and
// when that goes too they stay where they are as static ones.
TEST_F(PhysicsScene, CollidersOfARemovedBodyJoinTheBodyAboveIt) {
  SceneObject* cart = engine.CreateObject("Cart");
  cart->GetTransform().SetPosition({0, 3, 0});
  auto* outer = cart->AddComponent<RigidBody>();
  outer->useGravity = false;
  cart->AddComponent<BoxCollider>();
  SceneObject* crate = engine.CreateObject("Crate", cart);
  crate->GetTransform().SetLocalPosition({0, 1, 0});
  auto* inner = crate->AddComponent<RigidBody>();
  inner->useGravity = false;
  auto* crateBox = crate->AddComponent<BoxCollider>();
  SceneObject* lid = engine.CreateObject("Lid", crate);
  lid->GetTransform().SetLocalPosition({0, 0.6f, 0});
  auto* lidBox = lid->AddComponent<BoxCollider>();
  lidBox->size = {1, 0.2f, 1};
  Frames(2);
  // The nearest body upwards wins: the lid belongs to the crate's body, not to the cart's.
  ASSERT_EQ(crateBox->GetAttachedRigidbody(), inner);
  ASSERT_EQ(lidBox->GetAttachedRigidbody(), inner);
  engine.Destroy(inner);
  Frames(2);
  EXPECT_EQ(crateBox->GetAttachedRigidbody(), outer);
  EXPECT_EQ(lidBox->GetAttachedRigidbody(), outer);
  EXPECT_EQ(cart->GetComponent<BoxCollider>()->GetAttachedRigidbody(), outer);
  // The outer body carries them now.
  outer->SetVelocity({0, 0, 2});
  // Ten frames at 2 m/s carry the cart 0.4 m, and the lid must go along.
  Frames(10);
  EXPECT_GT(Pos(lid).z, 0.3f);
  engine.Destroy(outer);
  Frames(2);
  EXPECT_EQ(crateBox->GetAttachedRigidbody(), nullptr);
  EXPECT_EQ(lidBox->GetAttachedRigidbody(), nullptr);
  const float z = Pos(lid).z;
  Frames(10);
  // Compared exactly, since a static collider must not drift at all.
  EXPECT_EQ(Pos(lid).z, z);
}

// ---- Joints --------------------------------------------------------------------------

TEST_F(PhysicsScene, JointAddedAtRunTimeUsesFieldsSetAfterwardsAndBreaks) {
  MakeFloor();
  SceneObject* arrow = MakeBox("Arrow", {0, 5, 0}, 10.0f);  // ~98 N under gravity
  auto* log = arrow->AddComponent<Recorder>();
  // No connected body is given, so the joint holds the arrow to the world.
  auto* joint = arrow->AddComponent<FixedJoint>();
  // Assigned after the joint was added and still in force: 2000 N is far above the arrow's weight,
  // so it holds.
  joint->breakForce = 2000.0f;
  Frames(20);
  EXPECT_NEAR(Pos(arrow).y, 5.0f, 0.05f);
  EXPECT_LT(log->jointBreakForce, 0.0f);
  joint->breakForce = 50.0f;  // lowered: breaks on the next steps
  Frames(3);
  // The reported force is the load that broke the joint, so it lies above the limit of 50.
  EXPECT_GT(log->jointBreakForce, 50.0f);
  EXPECT_EQ(arrow->GetComponent<FixedJoint>(), nullptr);  // removed
  Frames(100);
  EXPECT_NEAR(Pos(arrow).y, 0.5f, 0.05f);
}

TEST_F(PhysicsScene, ConnectedBodiesHangTogetherUntilTheLinkBreaks) {
  SceneObject* anchor = MakeBox("Anchor", {0, 6, 0});
  anchor->GetComponent<RigidBody>()->isKinematic = true;
  SceneObject* a = MakeBox("A", {0, 4.9f, 0});
  // The boxes hang 0.1 m apart. An anchor 0.55 above A's centre is at y = 5.45, midway between the
  // kinematic box's lower face at 5.5 and A's top at 5.4.
  auto* link = a->AddComponent<CharacterJoint>();
  link->connectedBody = anchor->GetComponent<RigidBody>();
  link->anchor = {0, 0.55f, 0};
  SceneObject* b = MakeBox("B", {0, 3.8f, 0}, 30.0f);
  auto* spring = b->AddComponent<SpringJoint>();
  spring->connectedBody = a->GetComponent<RigidBody>();
  spring->anchor = {0, 0.55f, 0};
  // About 294 N of weight stretches a spring of 20000 N/m by some 1.5 cm, well within the 0.1 m
  // allowed below.
  spring->spring = 20000.0f;
  spring->damper = 500.0f;
  Frames(50);
  EXPECT_NEAR(Pos(a).y, 4.9f, 0.1f);
  EXPECT_NEAR(Pos(b).y, 3.8f, 0.1f);
  spring->breakForce = 100.0f;  // 30 kg needs ~294 N
  Frames(50);
  // One second of free fall is about 4.9 m, from 3.8 to roughly -1.1.
  EXPECT_LT(Pos(b).y, 0.0f);  // fell (no floor)
  // Only the spring gave way; A still hangs from the first link.
  EXPECT_NEAR(Pos(a).y, 4.9f, 0.1f);
}

TEST_F(PhysicsScene, SphereCastAndCapsuleAxes) {
  MakeFloor();
  SceneObject* log = engine.CreateObject("Log");
  log->GetTransform().SetPosition({0, 3, 0});
  auto* capsule = log->AddComponent<CapsuleCollider>();
  capsule->direction = 0;  // lying along x
  capsule->radius = 0.25f;
  capsule->height = 3.0f;
  log->AddComponent<RigidBody>();
  Frames(150);
  EXPECT_NEAR(Pos(log).y, 0.25f, 0.03f);
  const Bounds b = capsule->GetBounds();
  // The height counts the rounded ends, so the whole capsule is 3 m long and ends at x = 1.5.
  EXPECT_NEAR(b.Size().x, 3.0f, 0.1f);
  EXPECT_NEAR(b.Size().y, 0.5f, 0.05f);

  RaycastHit hit;
  // A thin ray passes beside the log's end; a fat sphere does not.
  EXPECT_FALSE(Physics::Raycast({1.8f, 0.4f, -5}, {0, 0, 1}, hit, 10.0f));
  // Seen along z, the sphere's centre is 0.57 m from the centre of the log's end cap at (1.25,
  // 0.25), and the radii add up to 0.6: a hit, but a narrow one.
  ASSERT_TRUE(Physics::SphereCast({1.8f, 0.4f, -5}, 0.35f, {0, 0, 1}, hit, 10.0f));
  EXPECT_EQ(&hit.collider->GetSceneObject(), log);
  // Measured to the sphere's centre when it touches, which is a little before z = 0.
  EXPECT_LT(hit.distance, 5.0f);
}

TEST_F(PhysicsScene, ForceAtAnOffsetPointSpinsTheBody) {
  SceneObject* box = MakeBox("Box", {0, 5, 0}, 6.0f);  // unit cube of 6 kg: inertia 1
  auto* rb = box->GetComponent<RigidBody>();
  rb->useGravity = false;
  rb->angularDrag = 0.0f;
  // The point is in world space, 1 m to the side of the centre at (0, 5, 0). No frame follows: an
  // impulse changes the velocities at once.
  rb->AddForceAtPosition({0, 0, 1}, {1, 5, 0}, ForceMode::Impulse);
  // r x J = (1, 0, 0) x (0, 0, 1) = (0, -1, 0): 1 rad/s about -y; and 1/6 m/s along z.
  EXPECT_NEAR(rb->GetAngularVelocity().y, -1.0f, 1e-3f);
  EXPECT_NEAR(rb->GetVelocity().z, 1.0f / 6.0f, 1e-4f);
  // The body's own 1/6 m/s plus the spin's share there: (0, -1, 0) x (1, 0, 0) = (0, 0, 1).
  EXPECT_NEAR(rb->GetPointVelocity({1, 5, 0}).z, 1.0f / 6.0f + 1.0f, 1e-3f);
}

TEST_F(PhysicsScene, ReactivatedObjectEntersTheTriggerAgain) {
  SceneObject* zone = engine.CreateObject("Zone");
  auto* c = zone->AddComponent<BoxCollider>();
  c->size = {4, 4, 4};
  c->isTrigger = true;
  auto* zoneLog = zone->AddComponent<Recorder>();
  SceneObject* ball = MakeBox("Ball", {0, 0, 0});
  ball->GetComponent<RigidBody>()->useGravity = false;
  Frames(3);
  EXPECT_EQ(zoneLog->Count("trigger enter"), 1);
  ball->SetActive(false);
  Frames(3);
  // Of the first three frames one gave the enter and two gave stays.
  EXPECT_EQ(zoneLog->Count("trigger stay"), 2);  // no more stays once it is gone
  ball->SetActive(true);
  Frames(3);
  // Coming back counts as a new entry, not as the old overlap going on.
  EXPECT_EQ(zoneLog->Count("trigger enter"), 2);
}

TEST_F(PhysicsScene, BadValuesAreRefusedWithoutHarm) {
  MakeFloor();
  SceneObject* box = MakeBox("Box", {0, 2, 0}, 0.0f);  // a zero mass is refused (logged)
  auto* rb = box->GetComponent<RigidBody>();
  const float nan = std::nanf("");
  // A NaN let into the velocity would spread to the position, so the box landing at 0.5 shows that
  // both calls were refused.
  rb->AddForce({nan, 0, 0}, ForceMode::Impulse);
  rb->SetVelocity({0, nan, 0});
  rb->mass = -3.0f;
  Frames(100);
  EXPECT_NEAR(Pos(box).y, 0.5f, 0.05f);
  EXPECT_TRUE(std::isfinite(Pos(box).x));
  RaycastHit hit;
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, 0, 0}, hit));  // no direction
  EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, -1.0f));
  Collider* none[1];
  // A negative radius finds nothing, so the uninitialised array is not read.
  EXPECT_EQ(Physics::OverlapSphereNonAlloc({0, 0, 0}, -1.0f, none), 0);
}

TEST_F(PhysicsScene, SteadyStateFramesAllocateNothing) {
  MakeFloor();
  std::vector<SceneObject*> boxes;
  for (int i = 0; i < 60; ++i) {
    // Ten layers of six, 1.1 m apart in x and y, so the pile has plenty of contacts as it comes
    // down.
    SceneObject* o = MakeBox("B" + std::to_string(i),
                             {(i % 6) * 1.1f - 3.0f, 1.0f + (i / 6) * 1.1f, (i % 3) * 0.3f});
    // Reserved up front so that the recorders' own logs do not grow while allocations are counted.
    // The short names they copy fit inside the string object in the common standard libraries.
    o->AddComponent<Recorder>()->log.reserve(100000);
    boxes.push_back(o);
  }
  // A swinging chain keeps joints and contacts busy.
  RigidBody* previous = nullptr;
  for (int i = 0; i < 8; ++i) {
    SceneObject* link = MakeBox("L" + std::to_string(i), {6, 10.0f - i * 1.0f, 0});
    auto* j = link->AddComponent<CharacterJoint>();
    j->anchor = {0, 0.5f, 0};
    // Null for the first link, which therefore hangs from the world; each later link hangs from
    // the one before.
    j->connectedBody = previous;
    previous = link->GetComponent<RigidBody>();
  }
  previous->SetVelocity({4, 0, 0});
  // Lets the engine's buffers grow to their working size before the counter starts.
  Frames(150);
  size_t allocations;
  {
    engine::testing::AllocationCounter counter;
    Frames(50);
    allocations = counter.Count();
  }
  EXPECT_EQ(allocations, 0u);
  // Shows that callbacks really ran; a scene without contacts would prove little by allocating
  // nothing.
  EXPECT_GT(boxes[0]->GetComponent<Recorder>()->Count("stay"), 20);
}

TEST(PhysicsFields, ComponentsDeclareTheirFieldsForContentFiles) {
  const FieldList& body = FieldsOf<RigidBody>();
  for (const char* name : {"mass", "drag", "angularDrag", "useGravity", "isKinematic",
                           "collisionDetectionMode", "constraints", "maxAngularVelocity"}) {
    EXPECT_NE(body.Find(name), nullptr) << name;
  }
  EXPECT_NE(FieldsOf<BoxCollider>().Find("isTrigger"), nullptr);
  EXPECT_NE(FieldsOf<SpringJoint>().Find("breakForce"), nullptr);
  EXPECT_NE(FieldsOf<MeshCollider>().Find("mesh"), nullptr);
  // Made outside any object or engine: describing the fields needs neither.
  RigidBody rb;
  rb.collisionDetectionMode = CollisionDetectionMode::ContinuousDynamic;
  // The enum must come out by name, not as a number.
  EXPECT_NE(body.DescribeObject(&rb).find("ContinuousDynamic"), std::string::npos);
}

TEST_F(PhysicsScene, JointHoldsToTheWorldOnceItsConnectedBodyIsDestroyed) {
  SceneObject* target = MakeBox("Target", {0, 5, 0});
  target->GetComponent<RigidBody>()->isKinematic = true;
  // 0.8 m long and centred at z = -0.9, so its tip is at -0.5, on the target's near face.
  SceneObject* arrow = MakeBox("Arrow", {0, 5, -0.9f}, 0.1f);
  arrow->GetComponent<BoxCollider>()->size = {0.1f, 0.1f, 0.8f};
  auto* joint = arrow->AddComponent<FixedJoint>();
  joint->connectedBody = target->GetComponent<RigidBody>();
  Frames(20);
  EXPECT_NEAR(Pos(arrow).y, 5.0f, 0.02f);
  engine.Destroy(target);
  Frames(50);
  EXPECT_NEAR(Pos(arrow).y, 5.0f, 0.05f);  // stuck in the air where the target was
  // Losing the connected body is not a break: the joint stays and holds to the world.
  EXPECT_FALSE(joint->IsBroken());
}

// ---- Determinism ---------------------------------------------------------------------

uint64_t RunScriptedScene() {
  // A separate engine for each run, so that nothing from the first can affect the second.
  Engine e;
  SceneObject* floor = e.CreateObject("Floor");
  floor->GetTransform().SetPosition({0, -0.5f, 0});
  floor->AddComponent<BoxCollider>()->size = {30, 1, 30};
  std::vector<SceneObject*> objects;
  for (int i = 0; i < 30; ++i) {
    SceneObject* o = e.CreateObject("O" + std::to_string(i));
    // Poses come from the index alone, without random numbers, so both runs start alike.
    o->GetTransform().SetPositionAndRotation({(i % 5) * 0.4f, 1.0f + i * 0.7f, (i % 3) * 0.3f},
                                             Quat::Euler(i * 11.0f, i * 7.0f, i * 3.0f));
    if (i % 3 == 0) {
      o->AddComponent<SphereCollider>()->radius = 0.3f;
    } else if (i % 3 == 1) {
      o->AddComponent<BoxCollider>()->size = {0.6f, 0.4f, 0.5f};
    } else {
      o->AddComponent<CapsuleCollider>()->height = 1.0f;
    }
    o->AddComponent<RigidBody>();
    objects.push_back(o);
  }
  for (int f = 0; f < 180; ++f) {
    // The blast goes off after 1.2 s and throws the pile apart, so that a small difference between
    // runs has time to grow.
    if (f == 60) {
      for (SceneObject* o : objects)
        o->GetComponent<RigidBody>()->AddExplosionForce(800.0f, {0, 0, 0}, 6.0f, 1.0f);
    }
    e.Frame(0.02);
  }
  uint64_t h = 1469598103934665603ull;
  for (SceneObject* o : objects) {
    const Vec3 p = o->GetTransform().GetPosition();
    const Quat q = o->GetTransform().GetRotation();
    // Seven floats without padding, so every byte hashed below belongs to a value.
    const float v[7] = {p.x, p.y, p.z, q.x, q.y, q.z, q.w};
    unsigned char bytes[sizeof(v)];
    std::memcpy(bytes, v, sizeof(v));
    // Each byte is mixed in and then multiplied through, so the order of the objects counts too.
    // Working on the bytes shows a difference in the last bit, and even 0 against -0, which
    // compare equal as floats.
    for (unsigned char c : bytes)
      h = (h ^ c) * 1099511628211ull;
  }
  return h;
}

// The two runs are compared with each other and not with a stored hash, so the test does not ask
// different platforms to agree.
TEST(PhysicsDeterminism, SameScriptedSceneTwiceGivesBitIdenticalTransforms) {
  const uint64_t first = RunScriptedScene();
  EXPECT_EQ(first, RunScriptedScene());
}

}  // namespace
}  // namespace engine
