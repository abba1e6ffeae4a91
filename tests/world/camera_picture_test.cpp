// The room view as a player sees it, drawn with the real renderer off screen: the camera rig
// looking at a red target on a wall, unzoomed, zoomed for a scoped weapon and turned to the
// yaw limit. Written to camera_view_<n>.png in the working directory. Skipped without OpenGL.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/render_system.h"
#include "engine/testing/offscreen_display.h"
#include "engine/window/window.h"
#include "platform/camera_shake/camera_shaker.h"
#include "tests/support/drawing_test_sanitizer_options.h"
#include "world/camera_controller.h"

namespace Brakkon::test {
namespace {

using engine::Color;
using engine::SceneObject;
using engine::Vec3;

/// Pixels of the picture that are clearly red (the target).
int RedPixels(engine::RenderSystem& renderer) {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;
  std::string error;
  EXPECT_TRUE(renderer.Backend().ReadPixels(width, height, rgba, error)) << error;
  int red = 0;
  for (size_t i = 0; i + 3 < rgba.size(); i += 4)
    red += rgba[i] > 150 && rgba[i + 1] < 80 && rgba[i + 2] < 80;
  return red;
}

TEST(CameraPicture, ZoomMagnifiesAndTurningStopsAtTheLimit) {
  std::unique_ptr<engine::Window> window;  // outlives the engine and its renderer
  engine::Engine engine;
  engine::testing::OffscreenDisplay display =
      engine::testing::OpenOffscreenDisplay(engine, 960, 540);
  if (!display) GTEST_SKIP() << display.error;
  window = std::move(display.window);
  engine::RenderSystem& renderer = *display.renderer;

  SceneObject* sun = engine.CreateObject("Sun");
  sun->GetTransform().SetRotation(engine::Quat::Euler(50, 30, 0));
  sun->AddComponent<engine::Light>();
  const engine::MeshPtr cube = engine::primitives::Cube();
  auto box = [&](const char* name, Vec3 position, Vec3 scale, Color color) {
    SceneObject* o = engine.CreateObject(name);
    o->GetTransform().SetPosition(position);
    o->GetTransform().SetLocalScale(scale);
    o->AddComponent<engine::MeshFilter>()->sharedMesh = cube;
    o->AddComponent<engine::MeshRenderer>()->sharedMaterial =
        engine::Material::Create(nullptr, color);
  };
  box("Floor", {0, -0.25f, 5}, {20, 0.5f, 20}, Color(0.55f, 0.55f, 0.6f));
  box("Back wall", {0, 3, 12}, {20, 6, 0.3f}, Color(0.8f, 0.8f, 0.75f));
  box("Target", {0, 1.5f, 11.8f}, {0.6f, 0.6f, 0.1f}, Color(0.9f, 0.1f, 0.1f));
  for (int i = -4; i <= 4; ++i)
    box("Pillar", {static_cast<float>(i) * 2.2f, 1.5f, 8}, {0.3f, 3, 0.3f},
        Color(0.2f, 0.4f, 0.85f));

  SceneObject* rigObject = engine.CreateObject("CameraRig");
  rigObject->GetTransform().SetPosition({0, 1.5f, -4});
  SceneObject* cameraObject = engine.CreateObject("Main Camera", rigObject);
  cameraObject->SetTag("MainCamera");
  cameraObject->AddComponent<engine::Camera>();
  auto* shaker = cameraObject->AddComponent<platform::CameraShaker>();
  auto* rig = rigObject->AddComponent<CameraController>();
  rig->HandleLocation({0, 1.5f, -4}, engine::Quat::Identity(), {10, 45});

  std::string error;
  int shot = 0;
  auto picture = [&]() {
    engine.Frame(1.0 / 60.0);
    const int red = RedPixels(renderer);
    EXPECT_TRUE(renderer.Screenshot("camera_view_" + std::to_string(shot++) + ".png", error))
        << error;
    window->SwapBuffers();
    return red;
  };

  const int unzoomed = picture();
  ASSERT_GT(unzoomed, 20) << "the target is in view";
  rig->CameraZoom(true);
  shaker->StopAllShakes();  // a still picture; the sway starts again in 5 s
  const int zoomed = picture();
  // 30 degrees / 2.5: the target covers about 2.5 x 2.5 times the pixels.
  EXPECT_GT(zoomed, 4 * unzoomed);
  EXPECT_LT(zoomed, 9 * unzoomed);

  rig->CameraZoom(false);
  for (int i = 0; i < 300; ++i)
    rig->Turn({1, 0}, 1.0f / 60.0f, 1.0f);
  EXPECT_NEAR(rig->GetTransform().GetEulerAngles().y, 45.0f, 1e-3f);
  EXPECT_EQ(picture(), 0) << "turned 45 degrees right, the target is out of view";
}

}  // namespace
}  // namespace Brakkon::test
