// Shapes built ahead for colliders of a tree that is not live yet: a collider going in with
// the same mesh, scale and concavity takes its shape, and any other builds its own.
#include "engine/physics/prepared_shapes.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigid_body.h"

namespace engine {
namespace {

// A floor slab as a triangle mesh, or a box as a convex hull on a body.
SceneObject* MakeTemplate(Engine& e) {
  SceneObject* root = e.CreateTemplate("Room");
  SceneObject* floor = e.CreateObject("Floor", root);
  auto* slab = floor->AddComponent<MeshCollider>();
  slab->SetMesh(std::vector<Vec3>{{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}},
                std::vector<uint32_t>{0, 2, 1, 0, 3, 2});
  SceneObject* crate = e.CreateObject("Crate", root);
  crate->GetTransform().SetPosition({0, 2, 0});
  crate->AddComponent<RigidBody>();
  auto* hull = crate->AddComponent<MeshCollider>();
  hull->convex = true;
  hull->SetMesh(std::vector<Vec3>{{-0.5f, -0.5f, -0.5f},
                                  {0.5f, -0.5f, -0.5f},
                                  {0.5f, 0.5f, -0.5f},
                                  {-0.5f, 0.5f, -0.5f},
                                  {-0.5f, -0.5f, 0.5f},
                                  {0.5f, -0.5f, 0.5f},
                                  {0.5f, 0.5f, 0.5f},
                                  {-0.5f, 0.5f, 0.5f}},
                std::vector<uint32_t>{0, 1, 2});
  SceneObject* off = e.CreateObject("Stored", root);
  off->SetActive(false);
  off->AddComponent<MeshCollider>()->SetMesh(slab->GetMesh());
  return root;
}

TEST(PreparedShapesTest, ACopyGoingInTakesTheShapesBuiltForItAndCollidesTheSame) {
  Engine e;
  SceneObject* tmpl = MakeTemplate(e);
  EXPECT_EQ(physics::PrepareMeshShapes(*tmpl), 2u) << "not the one on an inactive object";
  SceneObject* copy = e.Instantiate(*tmpl, nullptr, true);
  PhysicsSystem::Of(e).FlushPending();
  EXPECT_EQ(physics::PreparedShapeCount(), 0u) << "both taken";
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({3, 5, 3}, {0, -1, 0}, hit));
  EXPECT_NEAR(hit.point.y, 0.0f, 1e-4f);
  ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit));
  EXPECT_EQ(&hit.collider->GetSceneObject(), copy->Find("Crate"));
  EXPECT_NEAR(hit.point.y, 2.5f, 0.02f);
}

TEST(PreparedShapesTest, ACollidersOtherScaleOrBodyBuildsItsOwn) {
  Engine e;
  SceneObject* tmpl = MakeTemplate(e);
  ASSERT_EQ(physics::PrepareMeshShapes(*tmpl), 2u);
  // Scaled floor; crate made kinematic (it may then be concave): neither shape fits.
  SceneObject* copy = e.Instantiate(*tmpl, nullptr, true);
  copy->SetActive(false);
  copy->Find("Floor")->GetTransform().SetLocalScale({2, 1, 2});
  copy->Find("Crate")->GetComponent<RigidBody>()->isKinematic = true;
  copy->SetActive(true);
  PhysicsSystem::Of(e).FlushPending();
  EXPECT_EQ(physics::PreparedShapeCount(), 2u) << "neither was taken";
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast({8, 5, 8}, {0, -1, 0}, hit)) << "the floor is twice as large";
  physics::DropPreparedShapes();
  EXPECT_EQ(physics::PreparedShapeCount(), 0u);
}

}  // namespace
}  // namespace engine
