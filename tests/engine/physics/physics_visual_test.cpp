// A look at the physics as a player sees it: boxes and balls dropped into a walled room,
// a chain swinging, drawn with the real renderer off screen, written to
// physics_room_<n>.png in the working directory. Skipped without OpenGL.

#include <gtest/gtest.h>

#include "engine/testing/offscreen_display.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/primitives.h"
#include "engine/render/render_system.h"
#include "engine/render/screenshot.h"
#include "engine/window/window.h"
#include "tests/support/drawing_test_sanitizer_options.h"

namespace engine {
namespace {

// Builds one scene from components: a walled room, 120 tumbled boxes and balls, and a hanging
// chain of eight links. It then runs 240 frames of 0.02 s and saves two pictures on the way.
// Collider and mesh sit on the same object and take its transform, so the pictures show the poses
// the simulation produced. They are meant for the eye; the checks cover only that they were
// written and where the pieces ended.
TEST(PhysicsVisual, RoomPileAndChain) {
  std::unique_ptr<Window> window;  // outlives the engine and its renderer
  Engine engine;
  testing::OffscreenDisplay display = testing::OpenOffscreenDisplay(engine, 960, 540);
  if (!display) GTEST_SKIP() << display.error;
  // Locals die in reverse order, so a window left inside display would go before the engine does.
  window = std::move(display.window);
  RenderSystem* renderer = display.renderer;
  std::string error;
  SceneObject* cam = engine.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->GetTransform().SetPosition({0, 7, -13});
  cam->GetTransform().LookAt({0, 1.5f, 0});
  cam->AddComponent<Camera>()->fieldOfView = 55;
  SceneObject* sun = engine.CreateObject("Sun");
  sun->GetTransform().SetRotation(Quat::Euler(50, 30, 0));
  sun->AddComponent<Light>();

  const MeshPtr cube = primitives::Cube();
  const MeshPtr sphere = primitives::Sphere();
  auto solid = [&](SceneObject* o, const MeshPtr& mesh, Color color) {
    o->AddComponent<MeshFilter>()->sharedMesh = mesh;
    o->AddComponent<MeshRenderer>()->sharedMaterial = Material::Create(nullptr, color);
  };
  // A wall gets no RigidBody, so the pile cannot push it.
  auto wall = [&](const Vec3& p, const Vec3& s) {
    SceneObject* o = engine.CreateObject("Wall");
    o->GetTransform().SetPosition(p);
    o->GetTransform().SetLocalScale(s);  // the collider's unit box scales with the object
    o->AddComponent<BoxCollider>();
    solid(o, cube, Color(0.55f, 0.55f, 0.6f));
  };
  wall({0, -0.25f, 0}, {12, 0.5f, 12});
  // The inner face is at x = -5.85 (6 less half of 0.3), which is why a piece still in the room
  // passes the 6.0 limit below.
  wall({-6, 1.5f, 0}, {0.3f, 3, 12});
  wall({6, 1.5f, 0}, {0.3f, 3, 12});
  wall({0, 1.5f, 6}, {12, 3, 0.3f});
  wall({0, 0.4f, -6}, {12, 0.8f, 0.3f});  // a low front wall, to keep the view open

  std::vector<SceneObject*> bodies;
  // Six columns and twenty layers, from y = 1 up to 18.1. Piece 7, for example, starts at x =
  // -1.9, y = 1.9, z = 1.2, since 49 % 5 is 4.
  for (int i = 0; i < 120; ++i) {
    SceneObject* o = engine.CreateObject("Piece");
    o->GetTransform().SetPositionAndRotation(
        {-3.0f + static_cast<float>(i % 6) * 1.1f, 1.0f + static_cast<float>(i / 6) * 0.9f,
         -2.0f + static_cast<float>((i * 7) % 5) * 0.8f},
        Quat::Euler(static_cast<float>(i * 23 % 90), static_cast<float>(i * 41 % 90), 0));
    // Sizes cycle through 0.45, 0.55 and 0.65. The scale is the same on all axes, so a ball stays
    // round.
    const float size = 0.45f + 0.1f * static_cast<float>(i % 3);
    o->GetTransform().SetLocalScale({size, size, size});
    if (i % 4 == 0) {
      o->AddComponent<SphereCollider>();
      solid(o, sphere, Color(0.9f, 0.4f, 0.2f));
    } else {
      o->AddComponent<BoxCollider>();
      solid(o, cube, Color(0.2f + 0.05f * static_cast<float>(i % 8), 0.5f, 0.85f));
    }
    o->AddComponent<RigidBody>();
    bodies.push_back(o);
  }
  // Null for the first link, which leaves it pinned to the world; each later link hangs from the
  // one made before it.
  RigidBody* previous = nullptr;
  for (int i = 0; i < 8; ++i) {
    SceneObject* link = engine.CreateObject("Link");
    link->GetTransform().SetPosition({4.5f, 6.0f - 0.5f * static_cast<float>(i), 3.5f});
    link->GetTransform().SetLocalScale({0.15f, 0.45f, 0.15f});
    link->AddComponent<BoxCollider>();
    solid(link, cube, Color(0.9f, 0.85f, 0.2f));
    auto* rb = link->AddComponent<RigidBody>();
    auto* joint = link->AddComponent<CharacterJoint>();
    joint->anchor = {0, 0.55f, 0};
    joint->connectedBody = previous;
    previous = rb;
  }
  // After the loop this is the lowest link, at y = 2.5, so the sideways push sets the whole chain
  // swinging.
  previous->SetVelocity({-6, 0, 0});

  int shot = 0;
  for (int frame = 1; frame <= 240; ++frame) {
    engine.Frame(0.02);
    if (frame == 40 || frame == 240) {
      const std::string path = "physics_room_" + std::to_string(shot++) + ".png";
      // Captured before the swap, because OpenGL leaves the back buffer undefined after it.
      ASSERT_TRUE(renderer->Screenshot(path, error)) << error;
      window->SwapBuffers();
    }
  }
  // Everything came to rest inside the room.
  for (SceneObject* o : bodies) {
    const Vec3 p = o->GetTransform().GetPosition();
    // A piece that slipped through the floor or over a wall would be falling and end below zero.
    EXPECT_GT(p.y, 0.0f);
    EXPECT_LT(p.y, 6.0f);
    EXPECT_LT(std::abs(p.x), 6.0f);
  }
}

}  // namespace
}  // namespace engine
