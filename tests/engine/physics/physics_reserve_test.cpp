// Room made ahead for bodies that appear together later: once reserved, switching on a tree
// of bodies with several colliders each allocates nothing of ours, and the bodies behave as
// ever (the physics library still makes its own objects, which operator new does not see).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"
#include "engine/testing/allocation_counter.h"

namespace engine {
namespace {

class PhysicsReserveTest : public ::testing::Test {
 protected:
  PhysicsReserveTest() { RegisterPhysicsComponents(); }

  /// A switched-off group of `bodies` bodies, each of three box colliders (one centred on
  /// the body, two on child objects).
  SceneObject* SwitchedOffGroup(const std::string& name, int bodies, Vec3 at) {
    SceneObject* group = engine.CreateObject(name);
    group->SetActive(false);
    for (int i = 0; i < bodies; ++i) {
      SceneObject* piece = engine.CreateObject(name + " piece " + std::to_string(i), group);
      piece->GetTransform().SetPosition(at + Vec3{static_cast<float>(i) * 2.0f, 0, 0});
      piece->AddComponent<BoxCollider>();
      piece->AddComponent<RigidBody>()->useGravity = false;
      for (int c = 0; c < 2; ++c) {
        SceneObject* part = engine.CreateObject("part", piece);
        part->GetTransform().SetLocalPosition({0, 0.6f + static_cast<float>(c) * 0.6f, 0});
        part->AddComponent<BoxCollider>()->size = {0.5f, 0.5f, 0.5f};
      }
    }
    return group;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i)
      engine.Frame(0.02);
  }

  Engine engine;
};

TEST_F(PhysicsReserveTest, SwitchingOnAReservedGroupAllocatesNothing) {
  // A group like it in the world already: the engine's own lists have grown to such a
  // group, and the physics world holds bodies, but no slot was ever freed.
  SwitchedOffGroup("Warm", 12, {0, 0, 0})->SetActive(true);
  Frames(2);
  SceneObject* group = SwitchedOffGroup("Group", 12, {0, 10, 0});
  PhysicsSystem& physics = PhysicsSystem::Of(engine);
  const size_t bodies = physics.BodyCount();
  physics.Reserve(12, 36, 3);
  EXPECT_EQ(physics.BodyCount(), bodies);  // nothing entered the world
  size_t allocations = 0;
  {
    testing::AllocationCounter counter;
    group->SetActive(true);
    Frames(2);
    allocations = counter.Count();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(physics.BodyCount(), bodies + 12);
  // The bodies carry all three colliders: a push moves each as one.
  RigidBody* first =
      group->GetTransform().Children()[0]->GetSceneObject().GetComponent<RigidBody>();
  first->SetVelocity({0, 0, 1});
  Frames(10);
  EXPECT_GT(first->GetPosition().z, 0.1f);
}

}  // namespace
}  // namespace engine
