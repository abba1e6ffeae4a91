#include "destruction/blast.h"

#include <span>
#include <vector>

#include "destruction/debris_retirement.h"
#include "destruction/deformable_surface.h"
#include "destruction/voxel_wall.h"
#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "platform/camera_shake/camera_shaker.h"

namespace Brakkon {

namespace {

// Enough for a chain of a few barrels in a furnished room before the first growth.
constexpr size_t kInitialStackSize = 256;
constexpr size_t kInitialQuerySize = 64;

// The handles of every blast in progress, the innermost on top. Both lists are made when the
// program starts, so that the first blast allocates nothing.
std::vector<engine::Ref<engine::Collider>> gFoundStack = [] {
  std::vector<engine::Ref<engine::Collider>> s;
  s.reserve(kInitialStackSize);
  return s;
}();
// The raw query buffer, shared by every blast: copied out before any rule runs.
std::vector<engine::Collider*> gQueryBuffer(kInitialQuerySize);

std::vector<engine::Ref<engine::Collider>>& FoundStack() {
  return gFoundStack;
}

// Pops what one blast pushed, also when its walk is left early.
class StackTop {
 public:
  StackTop() : _base(FoundStack().size()) {}
  StackTop(const StackTop&) = delete;
  StackTop& operator=(const StackTop&) = delete;
  ~StackTop() { FoundStack().resize(_base); }
  size_t Base() const { return _base; }

 private:
  size_t _base;
};

// Pushes every collider overlapping the sphere; returns how many.
size_t PushOverlaps(const engine::Vec3& centre, float radius, engine::LayerMask layerMask) {
  std::vector<engine::Collider*>& buffer = gQueryBuffer;
  // Pieces retired from physics in the sphere are bodies again, for the blast to find.
  DebrisRetirement::BringBackAround(centre, radius);
  int count = 0;
  for (;;) {
    count = engine::Physics::OverlapSphereNonAlloc(centre, radius, buffer, layerMask);
    if (static_cast<size_t>(count) < buffer.size()) break;
    buffer.resize(buffer.size() * 2);  // full: there may be more
  }
  std::vector<engine::Ref<engine::Collider>>& stack = FoundStack();
  for (int i = 0; i < count; ++i)
    stack.emplace_back(buffer[static_cast<size_t>(i)]);
  return static_cast<size_t>(count);
}

// The i-th collider the blast at `top` found, if it still exists. Read afresh each time: a
// blast set off by a rule may have grown (and moved) the stack.
engine::Collider* Found(const StackTop& top, size_t i) {
  return FoundStack()[top.Base() + i].Get();
}

}  // namespace

void BlastVoxelWalls(const engine::Vec3& centre, float radius, float strength) {
  BlastVoxelWalls(centre, radius, radius, strength);
}

void BlastVoxelWalls(const engine::Vec3& centre, float reach, float brushSize, float strength) {
  const StackTop top;
  const size_t count = PushOverlaps(centre, reach, 1u << DeformableSurface::deformableSurfaceLayer);
  for (size_t i = 0; i < count; ++i)
    if (engine::Collider* collider = Found(top, i))
      if (auto* wall = collider->GetSceneObject().GetComponent<VoxelWall>())
        wall->RemoveTerrain(centre, brushSize, strength);
}

void BlastWalk(const engine::Vec3& centre, float radius, engine::LayerMask layerMask,
               std::optional<float> voxelStrength, BlastRule rule) {
  // The walls lose material first; they are found again below and get the rule too.
  if (voxelStrength) BlastVoxelWalls(centre, radius, *voxelStrength);
  const StackTop top;
  const size_t count = PushOverlaps(centre, radius, layerMask);
  for (size_t i = 0; i < count; ++i)
    if (engine::Collider* collider = Found(top, i)) rule(*collider);
}

void ShakeMainCamera(float magnitude) {
  ShakeMainCamera(magnitude, 10.0f, 0.5f, 0.5f);
}

void ShakeMainCamera(float magnitude, float roughness, float fadeIn, float fadeOut) {
  platform::CameraShaker* shaker = nullptr;
  // The shaker sits on the main camera or on the rig above it.
  if (engine::Camera* camera = engine::Camera::Main())
    shaker = camera->GetSceneObject().GetComponentInParent<platform::CameraShaker>();
  if (!shaker) shaker = platform::CameraShaker::instance.Get();
  if (shaker) shaker->ShakeOnce(magnitude, roughness, fadeIn, fadeOut);
}

void ShakeCameraForBlast(float force) {
  ShakeMainCamera(force / 400.0f);
}

}  // namespace Brakkon
