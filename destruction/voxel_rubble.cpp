/*
 * Turns the wall's material-loss events into particle bursts. Awake finds the parent wall and the
 * particle system, the subscription lives from OnEnable to OnDisable, and each accepted event goes
 * through Shed, which asks ChipsFor how many chips are due before it moves the emitter and fires.
 */
#include "destruction/voxel_rubble.h"

#include <algorithm>
#include <cmath>

#include "destruction/voxel_wall.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/math/quat.h"
#include "engine/render/material.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"

namespace Brakkon {

void VoxelRubble::Awake() {
  _wall = GetSceneObject().GetComponentInParent<VoxelWall>();
  _chips = GetComponent<engine::ParticleSystem>();
  engine::ParticleSystem* chips = _chips.Get();
  const VoxelWall* wall = _wall.Get();
  if (!chips || !wall) return;
  // Storage for the most the system holds, now rather than at the first burst.
  chips->ReserveParticles();
  // Chips of the wall's own colour.
  if (const auto* renderer = wall->GetComponent<engine::MeshRenderer>()) {
    const float alpha = chips->startColor.a;
    chips->startColor = renderer->DrawMaterial().GetMainColor();
    chips->startColor.a = alpha;
  }
}

void VoxelRubble::OnEnable() {
  _lost = VoxelWall::onMaterialLostE.Listen(this, &VoxelRubble::OnMaterialLost);
}

void VoxelRubble::OnDisable() {
  _lost = {};
}

void VoxelRubble::OnMaterialLost(VoxelWall& wall, engine::Vec3 where, engine::Vec3 outward,
                                 float emptied) {
  // The event is static and shared by all walls, so hits on other walls are dropped here.
  if (&wall == _wall.Get()) Shed(where, outward, emptied);
}

int VoxelRubble::ChipsFor(float emptied) {
  if (!(emptied > 0)) return 0;
  const int most = std::max(_mostChipsPerHit, 0);
  // The cap limits the carried debt too. At 6 chips per point, a hit of 0.25 owes 1.5, gives 1 and
  // keeps 0.5; a second such hit gives 2 and keeps nothing.
  _owed = std::min(_owed + emptied * _chipsPerPoint, static_cast<float>(most));
  const int chips = static_cast<int>(_owed);
  _owed -= static_cast<float>(chips);
  return chips;
}

void VoxelRubble::Shed(const engine::Vec3& where, const engine::Vec3& outward, float emptied) {
  engine::ParticleSystem* chips = _chips.Get();
  if (!chips) return;
  const int count = ChipsFor(emptied);
  if (count == 0) return;
  // The emitter's cone opens along its forward axis: out of the wall, a little upwards.
  engine::Vec3 out = outward.Length() > 1e-4f ? outward.Normalized() : engine::Vec3::Back();
  out = (out + engine::Vec3::Up() * 0.35f).Normalized();
  // Slightly in front of the surface, so chips do not start inside the wall.
  GetTransform().SetPositionAndRotation(where + outward * 0.03f, engine::Quat::LookRotation(out));
  chips->startSpeed = {_throwSpeed * 0.4f, _throwSpeed};
  chips->Emit(count);
}

}  // namespace Brakkon
