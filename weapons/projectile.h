#pragma once
// Projectile: the shooting weapons' base. Each fire request creates one instance through the
// weapon controller's default path: OnInitialiseWeapon(hit) places it just below the camera
// and aims it at the hit point, OnUseWeapon() launches it in a straight line. A plain
// projectile (the pistol's bullet, the rapid-fire guns' bullets) damages what it strikes
// first and asks to be removed in the same physics step; ProjectileExplosiveImpact and Arrow
// replace the collision handler. Main thread only.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/fields.h"
#include "engine/math/vec.h"
#include "engine/physics/collision.h"
#include "services/poolable.h"
#include "weapons/weapon.h"

namespace Brakkon {

class Breakable;
class Destroyable;

class Projectile : public Weapon {
  BRAKKON_COMPONENT(Projectile)

 public:
  /// What the template is; only Rocket changes behaviour (its explosion sound).
  enum class ProjectileType : int32_t { None = 0, Rocket = 1, Pistol = 2 };

  /// Radius (m) of the material a bullet takes out of a voxel wall.
  static constexpr float kVoxelBrushSize = 0.75f;

  // ---- Set in content files ----
  ProjectileType projectileType = ProjectileType::None;
  /// Added to the room light's intensity at each launch (the muzzle flash).
  float lightIntensity = 5;
  /// Whether a launch uses ammunition.
  bool _removesFromAmmo = false;
  /// A pooled flash shown in front of the launch point at each launch (none if absent).
  engine::Ref<Poolable> muzzleFlash;
  /// How far (m) ahead of the launch point the flash shows.
  float muzzleFlashDistance = 0.4f;

  // ---- State ----
  /// The world point the projectile flies to.
  engine::Vec3 Target;
  /// True from initialisation until the first collision is handled.
  bool alive = false;

  template <class F>
  static void DeclareFields(F& f) {
    Weapon::DeclareFields(f);
    f("projectileType", &Projectile::projectileType);
    f("lightIntensity", &Projectile::lightIntensity);
    f("_removesFromAmmo", &Projectile::_removesFromAmmo);
    f("muzzleFlash", &Projectile::muzzleFlash);
    f("muzzleFlashDistance", &Projectile::muzzleFlashDistance);
    f("Target", &Projectile::Target);
    f("alive", &Projectile::alive);
  }

  /// Aims at the hit point (plus Deviation when IsDeviated; the world origin for an empty
  /// hit), stops any spin, moves to SetSpawnPos() and clears the trails.
  void OnInitialiseWeapon(const engine::RaycastHit& hit) override;
  /// Flashes the room light, turns to Target, uses ammunition when the template says so,
  /// plays the shot and sets the body's velocity to data.Speed (m/s) towards Target.
  void OnUseWeapon() override;
  /// The handler of a collision's start: on the first one, damages what was struck (voxel
  /// walls, breakables, destroyables), splinters wood, leaves a bullet hole on a
  /// "StaticWall" and asks to be removed at once. Later ones do nothing.
  void OnCollisionEnter(const engine::Collision& collision) override;

  /// The launch position: the main camera's parent (or the camera itself without one) with
  /// its height divided by 1.25, so projectiles start somewhat below the eye. Without a main
  /// camera, the projectile's own position.
  engine::Vec3 SetSpawnPos() const;
  /// Clears every trail on the projectile and its children, so a reused projectile draws no
  /// line from where it was before.
  void ClearTrail();

 protected:
  /// What was struck, if it is a breakable or a destroyable: on the struck collider's
  /// object, else on the object of the body it belongs to.
  static Breakable* StruckBreakable(const engine::Collision& collision);
  static Destroyable* StruckDestroyable(const engine::Collision& collision);
  /// The first contact point of `collision`, or the projectile's position without one.
  engine::Vec3 FirstContactPoint(const engine::Collision& collision) const;
  /// Starts TimedRemoval unless one is already running, so several contacts in space ask
  /// for one removal only.
  void StartTimedRemovalOnce();

 private:
  bool _removalStarted = false;
};

}  // namespace Brakkon

template <>
struct engine::EnumNames<Brakkon::Projectile::ProjectileType> {
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 3> kNames = {"None", "Rocket", "Pistol"};
  static constexpr std::array<Brakkon::Projectile::ProjectileType, 3> kValues = {
      Brakkon::Projectile::ProjectileType::None, Brakkon::Projectile::ProjectileType::Rocket,
      Brakkon::Projectile::ProjectileType::Pistol};
};
