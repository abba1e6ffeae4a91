// A look at a dummy as a player sees it: standing, thrown down by a blast, lying still,
// halfway through the get-up blend and standing again, drawn with the real renderer off
// screen into dummy_*.png in the working directory. Also checks, frame by frame, that the
// get-up blend moves no limb in a jump and that the limbs stay joined. Skipped without
// OpenGL.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "characters_fixture.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/render_system.h"
#include "engine/testing/offscreen_display.h"
#include "engine/window/window.h"
#include "tests/support/drawing_test_sanitizer_options.h"

namespace Brakkon::test {
namespace {

using engine::Quat;
using engine::SceneObject;
using engine::Vec3;

/// World positions of every limb (the root, which has no body to see, left out).
std::vector<Vec3> LimbPositions(const Character& c) {
  std::vector<Vec3> out;
  for (const engine::Ref<engine::RigidBody>& b : c._ragdollRigidbodies)
    if (&b->GetSceneObject() != &c.GetSceneObject()) out.push_back(b->GetTransform().GetPosition());
  return out;
}

float LargestStep(const std::vector<Vec3>& a, const std::vector<Vec3>& b) {
  float step = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    step = std::max(step, Vec3::Distance(a[i], b[i]));
  return step;
}

/// The largest distance between a jointed limb's pivot and where its parent holds it.
float WorstJointGap(const Character& c) {
  float worst = 0;
  std::vector<engine::CharacterJoint*> joints;
  c.GetSceneObject().GetComponentsInChildren(joints, true);
  for (engine::CharacterJoint* j : joints) {
    const engine::RigidBody* parent = j->connectedBody.Get();
    if (!parent) continue;
    worst =
        std::max(worst, Vec3::Distance(parent->GetTransform().TransformPoint(j->connectedAnchor),
                                       j->GetTransform().TransformPoint(j->anchor)));
  }
  return worst;
}

TEST_F(CharactersTest, DummyFallsAndGetsUpPicture) {
  engine::testing::OffscreenDisplay display =
      engine::testing::OpenOffscreenDisplay(world.GetEngine(), 960, 540);
  if (!display) GTEST_SKIP() << display.error;
  std::unique_ptr<engine::Window> window = std::move(display.window);

  SceneObject* cam = world.Spawn("Main Camera");
  cam->SetTag("MainCamera");
  cam->GetTransform().SetPosition({0.6f, 1.7f, -2.6f});
  cam->GetTransform().LookAt({0, 0.7f, 1.6f});
  cam->AddComponent<engine::Camera>()->fieldOfView = 60;
  SceneObject* sun = world.Spawn("Sun");
  sun->GetTransform().SetRotation(Quat::Euler(50, -30, 0));
  sun->AddComponent<engine::Light>();
  floor->AddComponent<engine::MeshFilter>()->sharedMesh = engine::primitives::Cube();
  floor->GetTransform().SetLocalScale({1, 1, 1});
  floor->GetComponent<engine::BoxCollider>()->size = {1, 1, 1};
  floor->GetTransform().SetLocalScale({12, 1, 12});
  floor->AddComponent<engine::MeshRenderer>()->sharedMaterial =
      engine::Material::Create(nullptr, {0.62f, 0.5f, 0.38f, 1});
  SceneObject* wall = world.Spawn("Back Wall");
  wall->GetTransform().SetPosition({0, 1.5f, 5});
  wall->GetTransform().SetLocalScale({12, 3, 0.2f});
  wall->AddComponent<engine::BoxCollider>();
  wall->AddComponent<engine::MeshFilter>()->sharedMesh = engine::primitives::Cube();
  wall->AddComponent<engine::MeshRenderer>()->sharedMaterial =
      engine::Material::Create(nullptr, {0.88f, 0.85f, 0.78f, 1});

  Character* c = SpawnDummy("Characters/Dummy", {0, 0, 2}, 180);  // facing the camera
  ASSERT_NE(c, nullptr);
  std::string error;
  world.Step(50);
  ASSERT_TRUE(display.renderer->Screenshot("dummy_standing.png", error)) << error;
  ASSERT_FALSE(c->IsRagdoll());

  // A rocket's blast in front of its chest.
  const Vec3 chest = Limb(*c, "Hips/Spine/Chest")->GetTransform().GetPosition();
  c->BlastRagdoll(1200, chest + Vec3{0.2f, -0.2f, -0.6f}, 3, 3);
  world.Step(12);
  ASSERT_TRUE(display.renderer->Screenshot("dummy_falling.png", error)) << error;
  EXPECT_LT(WorstJointGap(*c), 0.25f);

  // Lying still: the last frame before the get-up starts.
  std::vector<Vec3> before = LimbPositions(*c);
  ASSERT_TRUE(StepUntil(
      [&] {
        if (GetUp(*c).IsRagdolled()) before = LimbPositions(*c);
        return !GetUp(*c).IsRagdolled();
      },
      10))
      << "never got up";
  EXPECT_LT(WorstJointGap(*c), 0.05f) << "limbs joined while lying";

  // The blend, frame by frame: no limb jumps.
  float largest = LargestStep(before, LimbPositions(*c));
  std::vector<Vec3> last = LimbPositions(*c);
  int frame = 0;
  while (c->IsRagdoll() && frame < 60) {
    world.Step();
    ++frame;
    const std::vector<Vec3> now = LimbPositions(*c);
    largest = std::max(largest, LargestStep(last, now));

    last = now;
    if (frame == 10) {
      ASSERT_TRUE(display.renderer->Screenshot("dummy_getting_up.png", error)) << error;
    }
  }
  EXPECT_FALSE(c->IsRagdoll());
  EXPECT_LT(largest, 0.1f) << "a limb jumped during the get-up blend (m per frame)";

  world.Step(40);
  ASSERT_TRUE(display.renderer->Screenshot("dummy_rising.png", error)) << error;
  world.Step(110);
  ASSERT_TRUE(display.renderer->Screenshot("dummy_stood_up.png", error)) << error;
  EXPECT_FALSE(c->IsRagdoll());
  EXPECT_NEAR(Limb(*c, "Hips")->GetTransform().GetPosition().y, 1.0f, 0.1f);
}

}  // namespace
}  // namespace Brakkon::test
