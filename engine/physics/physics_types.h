#pragma once
// Plain value types shared by the physics world and the physics components.

#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "engine/math/quat.h"
#include "engine/math/vec.h"

namespace engine {

/// How AddForce / AddTorque interpret their vector.
enum class ForceMode : uint8_t {
  Force,           ///< N (N·m): mass-dependent, integrated over one physics step
  Acceleration,    ///< m/s² (rad/s²): ignores mass, integrated over one physics step
  Impulse,         ///< N·s: mass-dependent, instant
  VelocityChange,  ///< m/s (rad/s): ignores mass, instant
};

enum class CollisionDetectionMode : uint8_t {
  Discrete,
  Continuous,
  ContinuousDynamic,
  ContinuousSpeculative,
};

/// Whether a query reports trigger colliders.
enum class QueryTriggerInteraction : uint8_t { UseGlobal, Ignore, Collide };

/// Per-axis freezing of a rigid body's motion (bit flags, combine with |).
enum RigidbodyConstraints : uint32_t {
  kFreezeNone = 0,
  kFreezePositionX = 1u << 1,
  kFreezePositionY = 1u << 2,
  kFreezePositionZ = 1u << 3,
  kFreezeRotationX = 1u << 4,
  kFreezeRotationY = 1u << 5,
  kFreezeRotationZ = 1u << 6,
  kFreezePosition = kFreezePositionX | kFreezePositionY | kFreezePositionZ,
  kFreezeRotation = kFreezeRotationX | kFreezeRotationY | kFreezeRotationZ,
  kFreezeAll = kFreezePosition | kFreezeRotation,
};

/// Layer masks: bit n selects layer n.
using LayerMask = uint32_t;
inline constexpr LayerMask kAllLayers = 0xffffffffu;
inline constexpr int kIgnoreRaycastLayer = 2;
/// Every layer but "ignore raycast" (2): the default of ray casts.
inline constexpr LayerMask kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);

inline constexpr float kInfinity = std::numeric_limits<float>::infinity();

/// Geometry of a triangle mesh: positions and triangles (three indices each).
struct MeshData {
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices;
};
using SharedMeshData = std::shared_ptr<const MeshData>;

}  // namespace engine
