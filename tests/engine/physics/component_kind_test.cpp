// Finding physics components by type without a cast of each component: the same answers, in
// the same order, as the scene's own searches; and a body switched on above colliders that
// are in the world already takes them in.
#include "engine/physics/component_kind.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"

namespace engine {
namespace {

// A crate of two boxes and a ball, one box under an inactive child, one queued for
// destruction, and a body on a child of its own.
struct Fixture {
  Engine e;
  SceneObject* root = e.CreateObject("Crate");
  SceneObject* lid = e.CreateObject("Lid", root);
  SceneObject* stored = e.CreateObject("Stored", root);
  SceneObject* wheel = e.CreateObject("Wheel", root);
  Fixture() {
    root->AddComponent<BoxCollider>();
    lid->AddComponent<SphereCollider>();
    auto* leaving = lid->AddComponent<BoxCollider>();
    stored->AddComponent<BoxCollider>();
    stored->SetActive(false);
    wheel->AddComponent<RigidBody>();
    e.Destroy(leaving);
  }
};

TEST(ComponentKindTest, FindsWhatTheScenesSearchesFindInTheirOrder) {
  Fixture f;
  for (const bool includeInactive : {false, true}) {
    SCOPED_TRACE(includeInactive ? "inactive too" : "active only");
    std::vector<Collider*> expected, found;
    f.root->GetComponentsInChildren(expected, includeInactive);
    physics::ComponentKind<Collider>::InTree(*f.root, found, includeInactive);
    EXPECT_EQ(found, expected);
    EXPECT_EQ(found.size(), includeInactive ? 3u : 2u);
  }
  for (SceneObject* o : {f.root, f.lid, f.stored, f.wheel}) {
    EXPECT_EQ(physics::ComponentKind<RigidBody>::On(*o), o->GetComponent<RigidBody>());
    EXPECT_EQ(physics::ComponentKind<Collider>::On(*o), o->GetComponent<Collider>());
    EXPECT_EQ(physics::ComponentKind<BoxCollider>::On(*o), o->GetComponent<BoxCollider>());
  }
}

TEST(ComponentKindTest, ABodySwitchedOnAboveCollidersInTheWorldCarriesThem) {
  Engine e;
  SceneObject* crate = e.CreateObject("Crate");
  crate->GetTransform().SetPosition({0, 5, 0});
  SceneObject* side = e.CreateObject("Side", crate);
  side->AddComponent<BoxCollider>();
  PhysicsSystem& physics = PhysicsSystem::Of(e);
  physics.FlushPending();
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.rigidbody, nullptr) << "static until the body comes";
  auto* body = crate->AddComponent<RigidBody>();
  ASSERT_TRUE(Physics::Raycast({0, 10, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(hit.rigidbody, body);
  EXPECT_EQ(hit.collider->GetAttachedRigidbody(), body);
  for (int i = 0; i < 30; ++i)
    physics.OnPhysicsStep(1.0f / 60.0f);
  EXPECT_LT(side->GetTransform().GetPosition().y, 4.5f) << "it falls with the body";
}

}  // namespace
}  // namespace engine
