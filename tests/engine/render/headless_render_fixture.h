#pragma once
// An engine with the render system installed headless (no window, the frame still gathered)
// and a main camera 10 m back from the origin, looking along +z, on a 640 x 480 screen.

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/screen.h"

namespace engine {

class HeadlessRenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetSize(640, 480);
    renderer = RenderSystem::Install(engine, nullptr);
    SceneObject* cam = engine.CreateObject("Camera");
    cam->SetTag("MainCamera");
    cam->GetTransform().SetPosition({0, 0, -10});
    camera = cam->AddComponent<Camera>();
  }

  Engine engine;
  RenderSystem* renderer = nullptr;
  Camera* camera = nullptr;
};

}  // namespace engine
