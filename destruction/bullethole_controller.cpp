/*
 * Keeps all holes as one growing set of vertex, index, texture coordinate and colour lists, and
 * copies the complete lists into a single mesh after each new hole. Start has to run before the
 * first hole, since it prepares the mesh, the decal's own arrays and the transform that carries
 * the decal to the hit point. While the component is enabled, the reset and room buttons both
 * empty the lists and take the mesh off the filter; the next hole puts it back.
 */
#include "destruction/bullethole_controller.h"

#include <span>

#include "ui/ui_buttons.h"

#include "destruction/bullet_hole_atlas.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "world/room_controller.h"

namespace Brakkon {

void BulletholeController::Awake() {
  meshFilter = GetComponent<engine::MeshFilter>();
  if (!meshFilter) meshFilter = GetSceneObject().AddComponent<engine::MeshFilter>();
}

void BulletholeController::Start() {
  Instance = this;
  mesh = std::make_shared<engine::Mesh>(engine::IndexFormat::UInt32);
  mesh->name = "Bullet holes";
  if (!bulletHole) bulletHole = BulletHoleAtlas::MakeTemplateMesh();
  bulletHoleVerts = bulletHole->Vertices();
  bulletHoleTriangles.assign(bulletHole->Triangles().begin(), bulletHole->Triangles().end());
  bulletHoleUVs = bulletHole->UVs();
  // SpawnBullethole reads a coordinate for each vertex by the same index, so the two lists must be
  // equally long.
  if (bulletHoleUVs.size() != bulletHoleVerts.size()) {
    engine::Log::Error("BulletholeController: the bullet-hole mesh '" + bulletHole->name +
                       "' has no texture coordinates for every vertex; using (0, 0)");
    bulletHoleUVs.resize(bulletHoleVerts.size(), engine::Vec2{0, 0});
  }
  // Room for a long burst of holes from the start, so that shooting rarely grows them.
  const size_t perHole = bulletHoleVerts.size();
  vertices.reserve(kReservedHoles * perHole);
  uvs.reserve(kReservedHoles * perHole);
  _colors.reserve(kReservedHoles * perHole);
  triangles.reserve(kReservedHoles * bulletHoleTriangles.size());
  mesh->Reserve(kReservedHoles * perHole, kReservedHoles * bulletHoleTriangles.size());
  if (!positionDetector) {
    engine::SceneObject* detector =
        GetEngine().CreateObject("Position Detector", &GetSceneObject());
    positionDetector = &detector->GetTransform();
  }
}

void BulletholeController::OnEnable() {
  UIResetButton::onResetButtonE.Subscribe(this, &BulletholeController::ResetRoom);
  UIRoomButton::onRoomSelectedE.Subscribe(this, &BulletholeController::SelectRoom);
}

void BulletholeController::OnDisable() {
  UIResetButton::onResetButtonE.Unsubscribe(this, &BulletholeController::ResetRoom);
  UIRoomButton::onRoomSelectedE.Unsubscribe(this, &BulletholeController::SelectRoom);
}

void BulletholeController::OnDestroy() {
  // Another controller may have started since and taken over Instance; its registration must
  // survive this one's end.
  if (Instance.Get() == this) Instance = nullptr;
}

void BulletholeController::SpawnBullethole(engine::Vec3 pos, engine::Quat rot) {
  engine::Transform* detector = positionDetector.Get();
  if (!mesh || !detector) {
    engine::Log::Error("BulletholeController: SpawnBullethole before Start; hole skipped");
    return;
  }
  engine::Random& random = engine::Random::Global();
  // A random whole-degree turn about the surface normal, then one of the four pictures.
  const int degrees = random.Range(0, 360);
  detector->SetPosition(pos);
  detector->SetRotation(rot);
  // The turn stands on the right, so it happens about the decal's own forward axis before rot
  // tilts that axis onto the normal: the picture spins within the surface.
  detector->SetRotation(
      rot * engine::Quat::AngleAxis(static_cast<float>(degrees), engine::Vec3::Forward()));
  // For example, a = 1 and b = 0 give the offset (0.5, 0): a decal coordinate of (0.25, 0.25)
  // becomes (0.75, 0.25), and the event log gets picture 1.
  const int a = random.Range(0, 2);
  const int b = random.Range(0, 2);
  const engine::Vec2 offset{a == 1 ? 0.5f : 0.0f, b == 1 ? 0.5f : 0.0f};

  for (size_t i = 0; i < bulletHoleVerts.size(); ++i) {
    vertices.push_back(detector->TransformPoint(bulletHoleVerts[i]));
    const engine::Vec2 uv = bulletHoleUVs[i] + offset;
    uvs.push_back(uv);
    _colors.push_back(BulletHoleAtlas::Sample(uv));
  }
  // vertexCount still holds the total before this hole. With a decal of 4 vertices the third hole
  // starts at 8, so its index 2 becomes 10. Updating the count any earlier would point the
  // triangles past their vertices.
  for (int32_t index : bulletHoleTriangles)
    triangles.push_back(vertexCount + index);
  vertexCount = static_cast<int32_t>(vertices.size());
  WriteMesh();
  engine::EventLog::Write("bullet_hole", {{"position", pos},
                                          {"normal", rot * engine::Vec3::Forward()},
                                          {"picture", a + 2 * b},
                                          {"holes", HoleCount()}});
}

void BulletholeController::WriteMesh() {
  // Copied into the mesh's own arrays, which keep their room from hole to hole.
  mesh->AssignVertices(vertices);
  mesh->AssignUVs(uvs);
  mesh->AssignColors(_colors);
  mesh->AssignTriangles(std::span<const int32_t>(triangles));
  mesh->RecalculateNormals();
  // Assigned every time because ClearHoles detaches the mesh.
  if (engine::MeshFilter* filter = meshFilter.Get()) filter->sharedMesh = mesh;
}

void BulletholeController::ClearHoles() {
  if (mesh) mesh->Clear();
  vertices.clear();
  triangles.clear();
  uvs.clear();
  _colors.clear();
  // Must go back to 0 together with the lists, or the next hole's indices would start beyond its
  // vertices.
  vertexCount = 0;
  if (engine::MeshFilter* filter = meshFilter.Get()) filter->sharedMesh = nullptr;
}

void BulletholeController::ResetRoom() {
  ClearHoles();
}

void BulletholeController::SelectRoom(const RoomData& /*room*/) {
  ClearHoles();
}

int BulletholeController::HoleCount() const {
  // Before Start the decal has no vertices, and the check avoids dividing by zero.
  return bulletHoleVerts.empty() ? 0 : static_cast<int>(vertices.size() / bulletHoleVerts.size());
}

}  // namespace Brakkon
