#pragma once
// A perspective camera on a scene object. It looks along its object's forward (+z); the
// field of view is vertical, in degrees; the aspect is the screen's.

#include "engine/core/component.h"
#include "engine/math/mat4.h"
#include "engine/math/ray.h"

namespace engine {

class Camera final : public Component {
  BRAKKON_COMPONENT(Camera)

 public:
  ~Camera() override;

  float fieldOfView = 60.0f;     // vertical, degrees
  float nearClipPlane = 0.1f;    // m
  float farClipPlane = 1000.0f;  // m
  Color backgroundColor{0.53f, 0.73f, 0.9f, 1.0f};
  /// Among several enabled cameras the one with the highest depth draws.
  float depth = 0.0f;

  /// The scene's main camera: the enabled camera on an object tagged "MainCamera", else the
  /// enabled camera with the highest depth; nullptr when there is none.
  static Camera* Main();

  /// Screen width over height.
  float Aspect() const;
  Mat4 ViewMatrix() const;
  Mat4 ProjectionMatrix() const;

  /// A ray from the camera through a screen point in pixels (origin bottom-left).
  Ray ScreenPointToRay(Vec2 pixels) const;
  /// Pixels (x, y; origin bottom-left) and the distance in front of the camera (z).
  Vec3 WorldToScreenPoint(const Vec3& world) const;
  /// The world point at screen pixel (x, y) and distance z in front of the camera.
  Vec3 ScreenToWorldPoint(const Vec3& screen) const;

  void OnEnable() override;
  void OnDisable() override;

  template <class F>
  static void DeclareFields(F& f) {
    f("fieldOfView", &Camera::fieldOfView);
    f("nearClipPlane", &Camera::nearClipPlane);
    f("farClipPlane", &Camera::farClipPlane);
    f("backgroundColor", &Camera::backgroundColor);
    f("depth", &Camera::depth);
  }
};

}  // namespace engine
