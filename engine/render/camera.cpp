/*
 * Registers enabled cameras and converts between world space and screen pixels. Main picks from
 * the registered cameras of the running engine. The screen-to-world conversions map pixels to
 * -1..1 across the screen and then scale them by the tangent of half the view angle, with the same
 * field of view limits as the projection matrix.
 */
#include "engine/render/camera.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/math/mathf.h"
#include "engine/render/render_registry.h"
#include "engine/render/screen.h"

namespace engine {

// Also covers a camera destroyed without OnDisable, so the registry keeps no dangling pointer.
Camera::~Camera() {
  RenderRegistry::Remove(RenderRegistry::Get().cameras, this);
}

void Camera::OnEnable() {
  RenderRegistry::Add(RenderRegistry::Get().cameras, this);
}
void Camera::OnDisable() {
  RenderRegistry::Remove(RenderRegistry::Get().cameras, this);
}

Camera* Camera::Main() {
  if (!Engine::Exists()) return nullptr;
  const Engine* engine = &Engine::Get();
  Camera* best = nullptr;
  for (Camera* c : RenderRegistry::Get().cameras) {
    if (&c->GetEngine() != engine) continue;
    // A tagged camera wins at once; on equal depth the earlier one in the registry stays.
    if (c->CompareTag("MainCamera")) return c;
    if (!best || c->depth > best->depth) best = c;
  }
  return best;
}

float Camera::Aspect() const {
  return Screen::Aspect();
}

Mat4 Camera::ViewMatrix() const {
  const Transform& t = GetTransform();
  return Mat4::View(t.GetPosition(), t.GetRotation());
}

Mat4 Camera::ProjectionMatrix() const {
  const float fov = mathf::Clamp(fieldOfView, 0.01f, 179.0f);
  const float nearPlane = std::max(nearClipPlane, 1e-4f);
  // The limits keep the planes apart and the matrix finite: near 10 with far 5 gives far 10.01.
  const float farPlane = std::max(farClipPlane, nearPlane * 1.001f);
  return Mat4::Perspective(fov, Aspect(), nearPlane, farPlane);
}

Ray Camera::ScreenPointToRay(Vec2 pixels) const {
  const Transform& t = GetTransform();
  const float w = static_cast<float>(Screen::Width());
  const float h = static_cast<float>(Screen::Height());
  const float ndcX = pixels.x / w * 2.0f - 1.0f;
  const float ndcY = pixels.y / h * 2.0f - 1.0f;
  const float tanHalf = std::tan(mathf::Clamp(fieldOfView, 0.01f, 179.0f) * mathf::kDeg2Rad * 0.5f);
  const Vec3 local{ndcX * tanHalf * Aspect(), ndcY * tanHalf, 1.0f};
  Ray ray;
  ray.origin = t.GetPosition();
  ray.direction = (t.GetRotation() * local).Normalized();
  // Start on the near plane, as a pick from the screen does.
  ray.origin += ray.direction * (nearClipPlane / local.Length());
  return ray;
}

Vec3 Camera::WorldToScreenPoint(const Vec3& world) const {
  const Vec3 view = ViewMatrix().MultiplyPoint3x4(world);
  const Vec4 clip = ProjectionMatrix() * Vec4(view, 1.0f);
  // Avoids a division by zero for a point in the camera's own plane.
  const float wClip = std::fabs(clip.w) > 1e-12f ? clip.w : 1e-12f;
  const float ndcX = clip.x / wClip, ndcY = clip.y / wClip;
  return {(ndcX * 0.5f + 0.5f) * static_cast<float>(Screen::Width()),
          (ndcY * 0.5f + 0.5f) * static_cast<float>(Screen::Height()), view.z};
}

Vec3 Camera::ScreenToWorldPoint(const Vec3& screen) const {
  const float ndcX = screen.x / static_cast<float>(Screen::Width()) * 2.0f - 1.0f;
  const float ndcY = screen.y / static_cast<float>(Screen::Height()) * 2.0f - 1.0f;
  const float tanHalf = std::tan(mathf::Clamp(fieldOfView, 0.01f, 179.0f) * mathf::kDeg2Rad * 0.5f);
  // At depth z the view reaches tan(fov / 2) * z from centre to top: 60 degrees and z = 10 give
  // 5.77.
  const Vec3 local{ndcX * tanHalf * Aspect() * screen.z, ndcY * tanHalf * screen.z, screen.z};
  return GetTransform().TransformPoint(local);
}

}  // namespace engine
