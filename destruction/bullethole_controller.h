#pragma once
// Collects every bullet hole of the room into one world-space mesh on this object (which
// stays at the origin with no rotation or scale). Projectiles add holes through
// BulletholeController::Instance; the reset button and the room buttons clear them.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/quat.h"
#include "engine/math/vec.h"
#include "engine/render/mesh.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/render_fields.h"

namespace engine {
class SceneObject;
class Transform;
}  // namespace engine

namespace Brakkon {

struct RoomData;

class BulletholeController : public engine::Component {
  BRAKKON_COMPONENT(BulletholeController)

 public:
  /// The scene's controller, set when it starts; empty once it is destroyed.
  static inline engine::Ref<BulletholeController> Instance;
  /// The tag of walls that take bullet holes.
  static constexpr std::string_view staticWallTag = "StaticWall";
  /// Holes the lists have room for from the start (they grow past it by doubling).
  static constexpr size_t kReservedHoles = 512;

  // ---- Set in content files ----
  /// The decal of one hole; its texture coordinates lie in 0..0.5 x 0..0.5 of the 2 x 2
  /// atlas. When left empty the built-in procedural decal is used.
  engine::MeshPtr bulletHole;
  /// Placed at each hole to carry the decal into world space; made as a child of this
  /// object when left empty.
  engine::Ref<engine::Transform> positionDetector;

  // ---- State ----
  engine::MeshPtr mesh;  // all holes; 32-bit indices, so long shooting cannot overflow it
  engine::Ref<engine::MeshFilter> meshFilter;
  std::vector<engine::Vec3> vertices;
  std::vector<int32_t> triangles;
  std::vector<engine::Vec2> uvs;
  std::vector<engine::Vec3> bulletHoleVerts;
  std::vector<int32_t> bulletHoleTriangles;
  std::vector<engine::Vec2> bulletHoleUVs;
  int32_t vertexCount = 0;

  /// Adds one hole at world position `pos`; `rot` turns the world forward axis (0, 0, 1)
  /// onto the surface normal at the hit point. Not before Start.
  void SpawnBullethole(engine::Vec3 pos, engine::Quat rot);
  /// Removes every hole; the next one starts the mesh afresh with indices from 0.
  void ClearHoles();
  /// Handler of the reset button's event.
  void ResetRoom();
  /// Handler of the room buttons' event; `room` is not used.
  void SelectRoom(const RoomData& room);

  /// How many holes the mesh holds.
  int HoleCount() const;

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  template <class F>
  static void DeclareFields(F& f) {
    f("bulletHole", &BulletholeController::bulletHole);
    f("positionDetector", &BulletholeController::positionDetector);
  }

 private:
  void WriteMesh();
  std::vector<engine::Color> _colors;  // the atlas baked per vertex
};

}  // namespace Brakkon
