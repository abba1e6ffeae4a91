/*
 * Checks how a camera turns screen pixels into world rays and points and back, how its aspect
 * follows the screen, and which camera counts as the main one. Each test starts from an 800 by 600
 * screen and one untagged camera with a 60 degree field of view, and the expected values follow
 * from those numbers. The screen size is static and outlives the engine, so the test that changes
 * it sets it back at the end.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/screen.h"

namespace engine {
namespace {

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Screen::SetSize(800, 600);
    object = engine.CreateObject("Camera");
    camera = object->AddComponent<Camera>();
    camera->fieldOfView = 60.0f;
  }
  Engine engine;
  SceneObject* object = nullptr;
  Camera* camera = nullptr;
};

TEST_F(CameraTest, CentreRayLooksAlongForward) {
  object->GetTransform().SetPosition({1, 2, 3});
  const Ray r = camera->ScreenPointToRay({400, 300});
  EXPECT_NEAR(r.direction.x, 0, 1e-5);
  EXPECT_NEAR(r.direction.y, 0, 1e-5);
  EXPECT_NEAR(r.direction.z, 1, 1e-5);
  // The camera stands at z 3 and the near plane is 0.1 in front of it.
  EXPECT_NEAR(r.origin.z, 3.1f, 1e-4) << "starts on the near plane";
}

TEST_F(CameraTest, TopEdgeRayIsHalfTheFieldOfViewUp) {
  const Ray r = camera->ScreenPointToRay({400, 600});
  EXPECT_NEAR(Vec3::Angle(r.direction, Vec3::Forward()), 30.0f, 1e-3);
  EXPECT_GT(r.direction.y, 0) << "y grows upwards (origin bottom-left)";
  const Ray right = camera->ScreenPointToRay({800, 300});
  EXPECT_GT(right.direction.x, 0);
}

TEST_F(CameraTest, WorldToScreenAndBackAgree) {
  object->GetTransform().SetPositionAndRotation({0, 1, -5}, Quat::Euler(10, 20, 0));
  const Vec3 world{0.5f, 1.5f, 2.0f};
  const Vec3 screen = camera->WorldToScreenPoint(world);
  EXPECT_GT(screen.z, 0);
  // The z of the screen point carries the depth, without which the pixel would give a ray and not
  // one point.
  const Vec3 back = camera->ScreenToWorldPoint(screen);
  EXPECT_NEAR(back.x, world.x, 1e-3);
  EXPECT_NEAR(back.y, world.y, 1e-3);
  EXPECT_NEAR(back.z, world.z, 1e-3);
  // The ray through that pixel passes the point.
  const Ray r = camera->ScreenPointToRay({screen.x, screen.y});
  const Vec3 toPoint = (world - r.origin).Normalized();
  EXPECT_GT(Vec3::Dot(toPoint, r.direction), 0.99999f);
}

TEST_F(CameraTest, AspectFollowsTheScreen) {
  EXPECT_FLOAT_EQ(camera->Aspect(), 800.0f / 600.0f);
  Screen::SetSize(1920, 1080);
  EXPECT_FLOAT_EQ(camera->Aspect(), 1920.0f / 1080.0f);
  Screen::SetSize(800, 600);
}

TEST_F(CameraTest, MainPrefersTheTaggedCameraThenDepth) {
  SceneObject* other = engine.CreateObject("Other");
  auto* second = other->AddComponent<Camera>();
  second->depth = 5;
  EXPECT_EQ(Camera::Main(), second);
  object->SetTag("MainCamera");
  EXPECT_EQ(Camera::Main(), camera);
  // A disabled camera is passed over even with the tag, so the choice falls back to the other one.
  // Once that is destroyed as well, no enabled camera is left and the result is null.
  camera->SetEnabled(false);
  EXPECT_EQ(Camera::Main(), second);
  engine.DestroyImmediate(other);
  EXPECT_EQ(Camera::Main(), nullptr);
}

}  // namespace
}  // namespace engine
