// Draws a row of dummies built from boxes, each held in one moment of the dummy controller
// (idle, flinch, earthquake, two get-ups), with the OpenGL backend in an off-screen window,
// and writes the picture to the test folder for a person to look at. The checks are on the
// bones: a standing dummy's head is high, a dummy starting to get up lies on the floor.

#include <gtest/gtest.h>

#include "engine/testing/offscreen_display.h"

#include <cstdlib>

#include "engine/animation/animator.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/window/window.h"
#include "tests/support/drawing_test_sanitizer_options.h"

namespace engine {
namespace {

// Hangs boxes on a small skeleton, lets one controller pose six copies of it, and measures head
// heights before saving a screenshot. SetUp has to succeed first: it opens the display, loads the
// controller and places camera, sun and floor, and a fatal check failing there makes GoogleTest
// skip the test body. SpawnDummy then turns the table of parts into bones under a root and gives
// that root an Animator. The test sets parameters, runs frames to let the poses settle, and reads
// the results back through HeadHeight.
struct Part {
  const char* bone;
  const char* parent;
  Vec3 joint;       // bone position in its parent
  Vec3 meshCentre;  // box centre in the bone
  Vec3 size;
};

// Parents must come before their children, because SpawnDummy looks each parent up by its path
// among the bones already made; an empty parent means the dummy's root. The joints add up along
// the path: an unposed head sits at 1 + 0.1 + 0.22 + 0.3 = 1.62, which the height limits in the
// test build on.
constexpr Part kParts[] = {
    {"Hips", "", {0, 1, 0}, {0, 0, 0}, {0.32f, 0.16f, 0.18f}},
    {"Spine", "Hips", {0, 0.1f, 0}, {0, 0.1f, 0}, {0.28f, 0.2f, 0.16f}},
    {"Chest", "Hips/Spine", {0, 0.22f, 0}, {0, 0.13f, 0}, {0.38f, 0.28f, 0.2f}},
    {"Head", "Hips/Spine/Chest", {0, 0.3f, 0}, {0, 0.12f, 0.02f}, {0.2f, 0.24f, 0.22f}},
    {"UpperArmL", "Hips/Spine/Chest", {-0.24f, 0.24f, 0}, {0, -0.15f, 0}, {0.09f, 0.3f, 0.09f}},
    {"ForearmL",
     "Hips/Spine/Chest/UpperArmL",
     {0, -0.3f, 0},
     {0, -0.14f, 0},
     {0.08f, 0.28f, 0.08f}},
    {"UpperArmR", "Hips/Spine/Chest", {0.24f, 0.24f, 0}, {0, -0.15f, 0}, {0.09f, 0.3f, 0.09f}},
    {"ForearmR",
     "Hips/Spine/Chest/UpperArmR",
     {0, -0.3f, 0},
     {0, -0.14f, 0},
     {0.08f, 0.28f, 0.08f}},
    {"ThighL", "Hips", {-0.1f, -0.05f, 0}, {0, -0.22f, 0}, {0.13f, 0.44f, 0.13f}},
    {"ShinL", "Hips/ThighL", {0, -0.45f, 0}, {0, -0.24f, 0}, {0.11f, 0.46f, 0.11f}},
    {"ThighR", "Hips", {0.1f, -0.05f, 0}, {0, -0.22f, 0}, {0.13f, 0.44f, 0.13f}},
    {"ShinR", "Hips/ThighR", {0, -0.45f, 0}, {0, -0.24f, 0}, {0.11f, 0.46f, 0.11f}},
};

class PosePicture : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::OffscreenDisplay display = testing::OpenOffscreenDisplay(engine, 960, 400);
    ASSERT_TRUE(display) << display.error;
    // The fixture takes the window over, since the local display goes away when SetUp returns
    // while the test still has to draw.
    window = std::move(display.window);
    renderer = display.renderer;
    RenderSettings::SetRenderScale(1.0f);
    resources = std::make_unique<Resources>(engine, BRAKKON_SOURCE_ASSETS);
    ControllerLoad load = LoadAnimatorController(*resources, "Animations/Dummy");
    ASSERT_TRUE(load.Ok()) << load.error;
    controller = load.controller;

    SceneObject* cam = engine.CreateObject("Main Camera");
    cam->SetTag("MainCamera");
    // The dummies stand from x = 0 to x = 8, so x = 4 puts the camera, its target and the floor at
    // the middle of the row.
    cam->GetTransform().SetPosition({4, 3.2f, -7.5f});
    cam->GetTransform().LookAt({4, 0.7f, 0});
    cam->AddComponent<Camera>()->fieldOfView = 40;
    SceneObject* sun = engine.CreateObject("Sun");
    sun->GetTransform().SetRotation(Quat::Euler(45, -30, 0));
    sun->AddComponent<Light>()->intensity = 1.2f;
    SceneObject* floor = engine.CreateObject("Floor");
    // Half of the 0.1 thickness is 0.05, so for a cube of side one the top of the floor lies at y
    // = 0, where the dummies' roots stand.
    floor->GetTransform().SetPosition({4, -0.05f, 0});
    floor->GetTransform().SetLocalScale({14, 0.1f, 6});
    floor->AddComponent<MeshFilter>()->sharedMesh = primitives::Cube();
    floor->AddComponent<MeshRenderer>()->sharedMaterial =
        Material::Create(nullptr, Color(0.55f, 0.6f, 0.65f));
  }

  Animator* SpawnDummy(float x, Color colour) {
    SceneObject* root = engine.CreateObject("Dummy");
    root->GetTransform().SetPosition({x, 0, 0});
    const MeshPtr cube = primitives::Cube();
    const MaterialPtr material = Material::Create(nullptr, colour);
    for (const Part& p : kParts) {
      SceneObject* parent = *p.parent ? root->Find(p.parent) : root;
      SceneObject* bone = engine.CreateObject(p.bone, parent);
      bone->GetTransform().SetLocalPosition(p.joint);
      // The box gets an object of its own below the bone, so its scale and offset affect only what
      // is drawn. Scaling the bone itself would also stretch and shift the bones under it.
      SceneObject* mesh = engine.CreateObject("Mesh", bone);
      mesh->GetTransform().SetLocalPosition(p.meshCentre);
      mesh->GetTransform().SetLocalScale(p.size);
      mesh->AddComponent<MeshFilter>()->sharedMesh = cube;
      mesh->AddComponent<MeshRenderer>()->sharedMaterial = material;
    }
    auto* animator = root->AddComponent<Animator>();
    animator->SetController(controller, "Animations/Dummy");
    return animator;
  }

  // Gives the head's world height; as the roots stand at y = 0 this is also its height above the
  // root. The path must exist, which holds for animators made by SpawnDummy.
  static float HeadHeight(const Animator* a) {
    return a->GetTransform().Find("Hips/Spine/Chest/Head")->GetPosition().y;
  }

  // Declared first so it closes last: the GL backend goes before the context does.
  std::unique_ptr<Window> window;
  Engine engine;
  std::unique_ptr<Resources> resources;
  // Not owned here; null until SetUp has opened the display.
  RenderSystem* renderer = nullptr;
  std::shared_ptr<const AnimatorController> controller;
};

TEST_F(PosePicture, DummyPosesLookRight) {
  Animator* idle = SpawnDummy(0, Color(0.9f, 0.55f, 0.15f));
  Animator* flinch = SpawnDummy(1.6f, Color(0.85f, 0.2f, 0.15f));
  Animator* quake = SpawnDummy(3.2f, Color(0.8f, 0.75f, 0.2f));
  Animator* backStart = SpawnDummy(4.8f, Color(0.2f, 0.5f, 0.85f));
  Animator* backMiddle = SpawnDummy(6.4f, Color(0.25f, 0.65f, 0.9f));
  Animator* belly = SpawnDummy(8, Color(0.3f, 0.75f, 0.35f));
  idle->SetInteger("DummyIdle", 5);  // scratching its head
  flinch->SetFloat("ZHit", 1);       // struck high in the chest
  flinch->SetFloat("YHit", 1.4f);
  flinch->SetLayerWeight(1, 1);
  quake->SetBool("Earthquake", true);
  // One second of frames gives the idle change and the earthquake time to finish blending before
  // their states and heights are checked.
  for (int i = 0; i < 60; ++i)
    engine.Frame(1.0 / 60);
  // The get-ups start only after that second, which would otherwise have carried them past the
  // moments wanted. The single frame that follows applies their poses, so they are measured close
  // to the start points given here.
  backStart->Play("stand_up_from_back_3", 0, 0);
  backMiddle->Play("stand_up_from_back_3", 0, 0.4f);
  belly->Play("standing_up_from_belly_2", 0, 0.3f);
  engine.Frame(1.0 / 60);

  EXPECT_TRUE(idle->IsInState(0, "Idle5"));
  EXPECT_TRUE(quake->IsInState(0, "Earthquake"));
  // Just under the unposed 1.62, so the idle may lower the head by about 2 cm; the flinch is
  // allowed to drop further because the body leans.
  EXPECT_GT(HeadHeight(idle), 1.6f);
  EXPECT_GT(HeadHeight(flinch), 1.5f);
  EXPECT_LT(HeadHeight(quake), HeadHeight(idle) - 0.05f) << "knees bent";
  EXPECT_LT(HeadHeight(backStart), 0.4f) << "lying on its back";
  EXPECT_GT(HeadHeight(backMiddle), HeadHeight(backStart));
  EXPECT_LT(HeadHeight(belly), 1.2f);

  const std::string path = ::testing::TempDir() + "brakkon_dummy_poses.png";
  std::string error;
  // The height checks above do not stop the test when they fail, so the picture is still written
  // when a pose is wrong, which is when it helps most.
  ASSERT_TRUE(renderer->Screenshot(path, error)) << error;
  std::printf("pose picture: %s\n", path.c_str());
}

}  // namespace
}  // namespace engine
