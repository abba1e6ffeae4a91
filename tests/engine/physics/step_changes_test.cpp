// What game code changes between frames reaches the world at the next step, with no call
// in between: shape fields, body settings, layers, and the components that listen for
// contacts (added, switched off or removed while their collider is already in the world).

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/capsule_collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"

namespace engine {
namespace {

// Runs small scenes in a real engine and edits public fields, layers or components between frames,
// then checks what the simulation did with the edit. Scenes come from one fixture that owns the
// engine. Frames run first so that colliders and bodies are already in the world, and the edit is
// then a change and not part of their creation. More frames follow, and the result is read from
// bounds, heights, a velocity, a ray hit or the counts that two listener components keep. Tables
// of cases drive the shape and body setting tests through fixtures derived from the same one.
class Hits : public Component {
  BRAKKON_COMPONENT(Hits)

 public:
  int enters = 0;
  void OnCollisionEnter(const Collision&) override { ++enters; }
};

// Overrides the stay callback alone, so an object carrying it listens for contacts without
// handling their beginning.
class StayHits : public Component {
  BRAKKON_COMPONENT(StayHits)

 public:
  int stays = 0;
  void OnCollisionStay(const Collision&) override { ++stays; }
};

class StepChanges : public ::testing::Test {
 protected:
  // Has no rigid body, so it stays put. Its top face lies at -0.5 + 1 / 2 = 0, which makes 0.5 the
  // resting height of a unit box's centre.
  SceneObject* MakeFloor() {
    SceneObject* o = engine.CreateObject("Floor");
    o->GetTransform().SetPosition({0, -0.5f, 0});
    o->AddComponent<BoxCollider>()->size = {40, 1, 40};
    return o;
  }
  // The collider keeps its default size, a unit cube, and `position` is its centre.
  SceneObject* MakeBox(const std::string& name, const Vec3& position) {
    SceneObject* o = engine.CreateObject(name);
    o->GetTransform().SetPosition(position);
    o->AddComponent<BoxCollider>();
    o->AddComponent<RigidBody>();
    return o;
  }
  // Each frame advances 0.02 s, so 60 frames are 1.2 s. Tests that run a single frame after a
  // change count on the physics step happening within it.
  void Frames(int n) {
    for (int i = 0; i < n; ++i)
      engine.Frame(0.02);
  }
  static float Y(SceneObject* o) { return o->GetTransform().GetPosition().y; }

  // GoogleTest builds a new fixture for each test, so no scene object carries over from one test
  // to the next.
  Engine engine;
};

// ---- Shape fields ------------------------------------------------------------------------

struct ShapeCase {
  const char* name;
  std::function<Collider*(SceneObject&)> make;
  // Gets the base class and casts it down statically, so it must name the same collider type that
  // `make` in its row adds.
  std::function<void(Collider&)> change;
  // Full edge lengths; the test doubles the half extents in Bounds to compare with them.
  Vec3 sizeAfter;    // the collider's bounds after the change
  Vec3 centreAfter;  // (the object stands at the origin)
  // GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
  friend void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.name; }
};

class ShapeFieldChange : public StepChanges, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(ShapeFieldChange, ReachesTheWorldAtTheNextStep) {
  const ShapeCase& c = GetParam();
  SceneObject* o = engine.CreateObject("Shape");
  Collider* collider = c.make(*o);
  // Puts the collider into the world with its default shape, so that the bounds read later can
  // only come from the change.
  Frames(3);
  c.change(*collider);
  Frames(1);
  const Bounds b = collider->GetBounds();
  EXPECT_NEAR(b.extents.x * 2, c.sizeAfter.x, 1e-3f);
  EXPECT_NEAR(b.extents.y * 2, c.sizeAfter.y, 1e-3f);
  EXPECT_NEAR(b.extents.z * 2, c.sizeAfter.z, 1e-3f);
  EXPECT_NEAR(b.center.x, c.centreAfter.x, 1e-3f);
  EXPECT_NEAR(b.center.y, c.centreAfter.y, 1e-3f);
  EXPECT_NEAR(b.center.z, c.centreAfter.z, 1e-3f);
}

Collider* Box(SceneObject& o) {
  return o.AddComponent<BoxCollider>();
}
Collider* Sphere(SceneObject& o) {
  return o.AddComponent<SphereCollider>();
}
Collider* Capsule(SceneObject& o) {
  return o.AddComponent<CapsuleCollider>();  // radius 0.5, height 2, along y
}

// Fields a row leaves alone keep their defaults, which the expected bounds include. A capsule's
// height counts its round ends: radius 0.25 still gives 0.5 x 2 x 0.5. Turned to direction 0 it
// lies along x, so 1 x 2 x 1 becomes 2 x 1 x 1.
INSTANTIATE_TEST_SUITE_P(
    EveryWatchedField, ShapeFieldChange,
    ::testing::Values(ShapeCase{"BoxSize",
                                Box,
                                [](Collider& c) {
                                  static_cast<BoxCollider&>(c).size = {2, 3, 4};
                                },
                                {2, 3, 4},
                                {0, 0, 0}},
                      ShapeCase{"BoxCenter",
                                Box,
                                [](Collider& c) {
                                  static_cast<BoxCollider&>(c).center = {1, 2, 3};
                                },
                                {1, 1, 1},
                                {1, 2, 3}},
                      ShapeCase{"SphereRadius",
                                Sphere,
                                [](Collider& c) { static_cast<SphereCollider&>(c).radius = 2; },
                                {4, 4, 4},
                                {0, 0, 0}},
                      ShapeCase{"SphereCenter",
                                Sphere,
                                [](Collider& c) {
                                  static_cast<SphereCollider&>(c).center = {0, 5, 0};
                                },
                                {1, 1, 1},
                                {0, 5, 0}},
                      ShapeCase{
                          "CapsuleRadius",
                          Capsule,
                          [](Collider& c) { static_cast<CapsuleCollider&>(c).radius = 0.25f; },
                          {0.5f, 2, 0.5f},
                          {0, 0, 0}},
                      ShapeCase{"CapsuleHeight",
                                Capsule,
                                [](Collider& c) { static_cast<CapsuleCollider&>(c).height = 4; },
                                {1, 4, 1},
                                {0, 0, 0}},
                      ShapeCase{"CapsuleDirection",
                                Capsule,
                                [](Collider& c) { static_cast<CapsuleCollider&>(c).direction = 0; },
                                {2, 1, 1},
                                {0, 0, 0}},
                      ShapeCase{"CapsuleCenter",
                                Capsule,
                                [](Collider& c) {
                                  static_cast<CapsuleCollider&>(c).center = {0, 0, -2};
                                },
                                {1, 2, 1},
                                {0, 0, -2}}),
    [](const ::testing::TestParamInfo<ShapeCase>& p) { return std::string(p.param.name); });

TEST_F(StepChanges, TriggerSwitchReachesTheWorldAtTheNextStep) {
  MakeFloor();
  SceneObject* box = MakeBox("Box", {0, 0.5f, 0});
  Frames(10);
  box->GetComponent<BoxCollider>()->isTrigger = true;
  Frames(1);
  // A trigger does not stop the floor's ray when triggers are left out.
  RaycastHit hit;
  // Going down from y = 5, the ray would meet a solid box at its top, y = 1, before the floor at y
  // = 0. Hitting the floor therefore shows that the box already counts as a trigger.
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 10, kAllLayers,
                               QueryTriggerInteraction::Ignore));
  EXPECT_EQ(hit.collider->GetSceneObject().GetName(), "Floor");
}

// ---- Body settings -----------------------------------------------------------------------

struct SettingCase {
  const char* name;
  std::function<void(RigidBody&)> change;
  // Whether the box should drop once gravity is on, or be held at its height by the setting.
  bool falls;
  friend void PrintTo(const SettingCase& c, std::ostream* os) { *os << c.name; }
};

class BodySettingChange : public StepChanges, public ::testing::WithParamInterface<SettingCase> {};

// A box floats without gravity; gravity is switched on between frames, alone or with a
// setting that holds the box where it is.
TEST_P(BodySettingChange, ReachesTheWorldAtTheNextStep) {
  SceneObject* box = MakeBox("Box", {0, 10, 0});
  auto* rb = box->GetComponent<RigidBody>();
  rb->useGravity = false;
  Frames(5);
  // Makes sure that the box really floated, so a later drop can only come from the switch.
  ASSERT_NEAR(Y(box), 10.0f, 1e-4f);
  rb->useGravity = true;
  GetParam().change(*rb);
  // 0.6 s of free fall is about 1.8 m, from 10 to roughly 8.2 and well below the limit of 9.
  Frames(30);
  if (GetParam().falls) {
    EXPECT_LT(Y(box), 9.0f);
  } else {
    EXPECT_NEAR(Y(box), 10.0f, 1e-3f);
  }
}

// UseGravity changes nothing more, because the test itself switches gravity on. It shows that the
// box does fall when nothing holds it, which gives the two cases that stay up their meaning.
INSTANTIATE_TEST_SUITE_P(
    EverySetting, BodySettingChange,
    ::testing::Values(SettingCase{"UseGravity", [](RigidBody&) {}, true},
                      SettingCase{"IsKinematic", [](RigidBody& rb) { rb.isKinematic = true; },
                                  false},
                      SettingCase{"FreezePositionY",
                                  [](RigidBody& rb) { rb.constraints = kFreezePositionY; }, false}),
    [](const ::testing::TestParamInfo<SettingCase>& p) { return std::string(p.param.name); });

TEST_F(StepChanges, DragSetBetweenFramesBrakesTheBody) {
  SceneObject* box = MakeBox("Box", {0, 10, 0});
  auto* rb = box->GetComponent<RigidBody>();
  rb->useGravity = false;
  rb->SetVelocity({5, 0, 0});
  Frames(2);
  // Large enough that a single frame has to take the whole speed of 5 away.
  rb->drag = 10000.0f;
  Frames(1);
  EXPECT_NEAR(rb->GetVelocity().x, 0.0f, 1e-3f);
}

TEST_F(StepChanges, LayerSetBetweenFramesTakesTheLayerMatrixRow) {
  MakeFloor()->SetLayer(9);
  SceneObject* box = MakeBox("Box", {0, 0.5f, 0});
  // The box is not on layer 8 yet, so it still rests on the floor until its layer changes.
  Physics::IgnoreLayerCollision(8, 9);
  Frames(30);
  ASSERT_NEAR(Y(box), 0.5f, 0.05f);
  box->SetLayer(8);
  // A box at rest may have fallen asleep, and a sleeping body stays where it is even when nothing
  // carries it any more.
  box->GetComponent<RigidBody>()->WakeUp();
  Frames(60);
  EXPECT_LT(Y(box), -1.0f);
}

TEST_F(StepChanges, LayersIgnoredAndThenAllowedAgainCollideAgain) {
  MakeFloor()->SetLayer(9);
  Physics::IgnoreLayerCollision(8, 9);
  SceneObject* ghost = MakeBox("Ghost", {0, 1, 0});
  ghost->SetLayer(8);
  Frames(60);
  // The ghost is now below the floor, whose underside is at y = -1, so allowing the pair again
  // cannot catch it.
  ASSERT_LT(Y(ghost), -1.0f);
  // Every layer pair collides again (the broadphase goes back to Bullet's own test alone).
  Physics::IgnoreLayerCollision(8, 9, false);
  // Set 3 units to the side, clear of the ghost's path, and dropped half a unit onto the floor.
  SceneObject* solid = MakeBox("Solid", {3, 1, 0});
  solid->SetLayer(8);
  Frames(60);
  EXPECT_NEAR(Y(solid), 0.5f, 0.05f);
}

// ---- Listeners ---------------------------------------------------------------------------

TEST_F(StepChanges, ListenerAddedToAColliderInTheWorldHearsItsNextContact) {
  MakeFloor();
  SceneObject* box = MakeBox("Box", {0, 3, 0});
  Frames(5);  // the box's collider is in the world, nobody listens yet
  auto* hits = box->AddComponent<Hits>();
  // The box has 2.5 m to fall, about 0.7 s or 36 frames, so the landing comes after the listener
  // was added and well within these frames.
  Frames(60);
  EXPECT_EQ(hits->enters, 1);
}

TEST_F(StepChanges, ListenerOnTheBodysObjectAddedLaterHearsAChildCollider) {
  MakeFloor();
  SceneObject* body = engine.CreateObject("Body");
  body->GetTransform().SetPosition({0, 3, 0});
  body->AddComponent<RigidBody>();
  // The collider sits on a child while the rigid body and the listener are on its parent, so the
  // contact has to be passed up to the body's object.
  SceneObject* child = engine.CreateObject("Child", body);
  child->GetTransform().SetLocalPosition({0, 0, 0});
  child->AddComponent<BoxCollider>();
  Frames(5);
  auto* hits = body->AddComponent<Hits>();
  Frames(60);
  EXPECT_EQ(hits->enters, 1);
}

TEST_F(StepChanges, ListenerSwitchedOffOrRemovedHearsNoMore) {
  MakeFloor();
  SceneObject* a = MakeBox("A", {0, 3, 0});
  // Three units apart, the unit boxes never touch each other, so the floor is their only contact.
  SceneObject* b = MakeBox("B", {3, 3, 0});
  auto* offHits = a->AddComponent<Hits>();
  auto* goneHits = b->AddComponent<StayHits>();
  Frames(2);
  offHits->SetEnabled(false);
  // The pointer must not be used after this; the checks below read `offHits` alone.
  engine.Destroy(goneHits);
  Frames(60);
  // The box landed during these frames, while its listener was off.
  EXPECT_EQ(offHits->enters, 0);
  // Switched on again while resting on the floor, it hears the contact it is in begin, then
  // a new landing.
  offHits->SetEnabled(true);
  Frames(1);
  EXPECT_EQ(offHits->enters, 1);
  // Thrown up at 3 m/s, the box leaves the floor for about 0.6 s, some 31 frames, so it lands
  // again within the 60.
  a->GetComponent<RigidBody>()->SetVelocity({0, 3, 0});
  Frames(60);
  EXPECT_EQ(offHits->enters, 2);
}

TEST_F(StepChanges, StayListenerAddedDuringAContactHearsItLast) {
  MakeFloor();
  // Starts at its resting height, so the contact begins before the listener exists and only its
  // continuing is left to hear.
  SceneObject* box = MakeBox("Box", {0, 0.5f, 0});
  Frames(3);  // resting on the floor, still awake
  auto* stays = box->AddComponent<StayHits>();
  Frames(3);
  EXPECT_GT(stays->stays, 0);
}

}  // namespace
}  // namespace engine
