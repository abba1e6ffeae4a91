// Projectiles with real physics and the shipped weapon templates: launch and aim, bullets
// that leave holes and splinters and go at once, rockets that explode on their first
// contact and go one frame later, arrows that pin themselves to what they strike.

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "destruction/breakable_surface.h"
#include "destruction/bullethole_controller.h"
#include "destruction/destruction_types.h"
#include "destruction/object_properties.h"
#include "engine/content/resources.h"
#include "engine/core/event_log.h"
#include "engine/physics/fixed_joint.h"
#include "engine/physics/physics_components.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_components.h"
#include "engine/render/trail_renderer.h"
#include "engine/testing/event_log_capture.h"
#include "platform/camera_shake/camera_shaker.h"
#include "services/audio_controller.h"
#include "services/object_pool_manager.h"
#include "services/poolable.h"
#include "services/service_types.h"
#include "tests/weapons/weapons_fixture.h"
#include "weapons/arrow.h"
#include "weapons/arrow_stuck_pose.h"
#include "weapons/projectile.h"
#include "weapons/projectile_explosive_impact.h"
#include "weapons/weapon_types.h"

namespace Brakkon::test {
namespace {

using engine::SceneObject;
using engine::Vec3;

// The lambda initialises a function-local static, so it runs on the first call only. Each fixture
// constructor can call this, and the types are still registered once per process.
void RegisterTypes() {
  static const bool registered = [] {
    engine::ComponentTypes::Register<engine::Transform>();
    engine::RegisterPhysicsComponents();
    engine::RegisterRenderComponents();
    engine::ComponentTypes::Register<platform::CameraShaker>();
    RegisterServiceTypes();
    RegisterDestructionTypes();
    RegisterWeaponTypes();
    return true;
  }();
  (void)registered;
}

/// The fixture's room with the camera on a rig at (0, 2.5, -8), so projectiles start at
/// (0, 2, -8); the sound, pool and bullet-hole services; the shipped weapon templates.
/// The fixture's wall (4 x 4 x 1 m at the origin, front face at z = -0.5) is a "StaticWall".
class ProjectileTest : public WeaponsFixture {
 protected:
  // Half a metre below the rig: 2.5 - 0.5 = 2. HitAt casts its rays from here and the launch test
  // compares bullet positions with it, so it has to change together with the rig's position in the
  // constructor.
  static constexpr Vec3 kSpawn{0, 2, -8};
  static constexpr Vec3 kWallFace{0, 0, -0.5f};

  ProjectileTest() {
    RegisterTypes();

    // The silent sound system and the assets are set up before the audio controller is spawned
    // from its template further down.
    const engine::Result<engine::AudioSystem*> sound = world.UseSilentSound();
    EXPECT_TRUE(sound) << sound.error;
    world.UseAssets();

    rig = world.Spawn("Camera Rig");
    rig->GetTransform().SetPosition({0, 2.5f, -8});
    camera->GetTransform().SetParent(&rig->GetTransform(), false);
    // Zeroed after the parenting, so the camera sits exactly on the rig wherever the base fixture
    // had placed it.
    camera->GetTransform().SetLocalPosition({});
    shaker = camera->GetSceneObject().AddComponent<platform::CameraShaker>();

    // Bullet holes depend on this tag: the "untagged wall" case of BulletHoleTest gets none from
    // the same shot.
    wall->SetTag("StaticWall");
    pools = world.Spawn("Pools");
    pools->AddComponent<ObjectPoolManager>();
    engine::Loaded<SceneObject*> audioController =
        world.SpawnTemplate("Controllers/AudioController");
    EXPECT_TRUE(audioController.Ok()) << audioController.error;
    SceneObject* holesObject = world.Spawn("Bullet Holes");
    holesObject->AddComponent<engine::MeshFilter>();
    holes = holesObject->AddComponent<BulletholeController>();
    // One frame passes before a test body starts, so the services spawned above have been through
    // it when the first shot is fired.
    world.Step();
  }
  ~ProjectileTest() override = default;

  /// A shipped weapon template, loaded once per test world.
  template <class T>
  T* Template(const std::string& path) {
    // The component returned belongs to the template, not to a copy in the scene. A test changes
    // its fields before firing, and the weapons made from it afterwards carry the change, as with
    // IsDeviated in the deviation test.
    engine::Loaded<SceneObject*> loaded = engine::Resources::Get().LoadTemplate(path);
    EXPECT_TRUE(loaded.Ok()) << loaded.error;
    // ASSERT macros cannot be used in a function that returns a value, so failure comes back as
    // null and the callers assert on it before going on.
    if (!loaded.Ok()) return nullptr;
    T* weapon = loaded.value->GetComponent<T>();
    EXPECT_NE(weapon, nullptr) << path;
    return weapon;
  }
  /// The aiming ray's hit from the launch point towards `point`.
  engine::RaycastHit HitAt(Vec3 point) {
    // Colliders created or moved since the last step must be known to the physics before the ray
    // is cast. The glass and floor tests aim at boxes they spawned with no step in between.
    engine::Physics::SyncTransforms();
    engine::RaycastHit hit;
    // The point only gives a direction. The hit is the first surface along that line, which can
    // lie in front of the point or, if nothing is closer, beyond it.
    EXPECT_TRUE(engine::Physics::Raycast(kSpawn, (point - kSpawn).Normalized(), hit)) << "aim";
    return hit;
  }
  /// Fires the selected weapon at `point` and returns the instance it made.
  template <class T>
  T* Fire(Vec3 point) {
    controller->FireWeapon(HitAt(point));
    // Null when no weapon was made or it is of another kind. The raw pointer does not outlive the
    // weapon, so a test that steps past its removal holds an engine::Ref as well.
    return dynamic_cast<T*>(controller->InstantiatedWeapon());
  }
  /// Steps until `done` holds (at most `frames` frames); false when it never did.
  template <class F>
  bool StepUntil(F done, int frames = 120) {
    // The condition is tried before each step, so one that already holds costs no frame, and once
    // more after the last step. It may therefore be called up to frames + 1 times, and a condition
    // with side effects must allow for that.
    for (int i = 0; i < frames; ++i) {
      if (done()) return true;
      world.Step();
    }
    return done();
  }
  /// A static box (a wall, a pane) on `layer`.
  SceneObject* StaticBox(const std::string& name, Vec3 where, Vec3 size, int layer = 0) {
    SceneObject* o = world.Spawn(name);
    o->SetLayer(layer);
    o->GetTransform().SetPosition(where);
    // With no rigid body added, the box stays fixed. LooseBox starts from the same box and adds
    // the body.
    o->AddComponent<engine::BoxCollider>()->size = size;
    return o;
  }
  /// A loose 1 m box of 2 kg, held in the air until gravity is switched on.
  engine::RigidBody* LooseBox(const std::string& name, Vec3 where, int layer = 0) {
    SceneObject* o = StaticBox(name, where, {1, 1, 1}, layer);
    auto* body = o->AddComponent<engine::RigidBody>();
    body->mass = 2;
    body->useGravity = false;
    return body;
  }
  /// The game events written so far with this name, as raw JSON lines.
  std::vector<std::string> Events(const std::string& name) { return events.Events(name); }
  // The quotes around the clip make the whole name match: "explosion" does not count a line whose
  // clip merely contains that word. The result of the sound is not looked at, only that an event
  // names the clip.
  int Sounds(const std::string& clip) {
    int n = 0;
    for (const std::string& line : Events("sound"))
      n += line.find("\"" + clip + "\"") != std::string::npos;
    return n;
  }
  // Looks at the direct children of the pool object and counts the active ones. The name has to
  // match at its start only, so a copy with a suffix after the template's name counts too.
  int ActivePooled(const std::string& name) {
    int n = 0;
    for (engine::Transform* child : pools->GetTransform().Children())
      n += child->GetSceneObject().IsActiveSelf() &&
           child->GetSceneObject().GetName().find(name) == 0;
    return n;
  }

  // A member is built before the constructor's body runs, so the capture is in place during the
  // setup. Events pile up over the whole test, and counts taken from it are totals, not per shot.
  engine::testing::EventLogCapture events;
  SceneObject* rig = nullptr;
  SceneObject* pools = nullptr;
  platform::CameraShaker* shaker = nullptr;
  BulletholeController* holes = nullptr;
};

TEST_F(ProjectileTest, ShippedTemplatesAreTheThreeProjectileKinds) {
  auto* pistol = Template<Projectile>("Weapons/Pistol");
  auto* rocket = Template<ProjectileExplosiveImpact>("Weapons/Rocket");
  auto* bow = Template<Arrow>("Weapons/Bow");
  ASSERT_TRUE(pistol && rocket && bow);
  // The rocket and the arrow are Projectiles as well, so finding a Projectile does not tell the
  // kinds apart. The type name shows that the pistol is the plain one.
  EXPECT_EQ(pistol->GetType().name, "Projectile");
  EXPECT_EQ(pistol->projectileType, Projectile::ProjectileType::Pistol);
  EXPECT_EQ(rocket->projectileType, Projectile::ProjectileType::Rocket);
  EXPECT_FALSE(rocket->IgnoresGlass);
  for (Projectile* p : {static_cast<Projectile*>(pistol), static_cast<Projectile*>(rocket),
                        static_cast<Projectile*>(bow)}) {
    const std::string name = p->GetSceneObject().GetName();
    EXPECT_EQ(p->weaponType, Weapon::WeaponType::DEFAULT) << name;
    EXPECT_TRUE(p->_removesFromAmmo) << name;
    EXPECT_TRUE(p->data.ShootAudio) << name;
    EXPECT_GT(p->data.MaxAmmo, 0) << name;
    auto* body = p->GetComponent<engine::RigidBody>();
    ASSERT_NE(body, nullptr) << name;
    EXPECT_FALSE(body->useGravity) << name << " flies straight";
    // Aim rays start where projectiles are launched. On a layer that rays could hit, a projectile
    // just fired would block the aim of the next shot.
    EXPECT_EQ(p->GetSceneObject().GetLayer(), engine::kIgnoreRaycastLayer)
        << name << " is not aimed at";
  }
  EXPECT_TRUE(pistol->data.WoodImpactParticleEffect);
  ASSERT_TRUE(rocket->data.ExplosionParticleEffect);
  EXPECT_TRUE(rocket->data.ExplosionAudio);
  EXPECT_TRUE(rocket->data.ShakeCamera);
  EXPECT_GT(rocket->data.MaximumInstances, 0);
  EXPECT_GT(bow->data.MaximumInstances, 0) << "bounds the arrows left in the room";
}

TEST_F(ProjectileTest, LaunchStartsBelowTheRigAndFliesStraightAtTheAimedPoint) {
  auto* pistol = Template<Projectile>("Weapons/Pistol");
  ASSERT_NE(pistol, nullptr);
  controller->SelectWeapon(pistol);
  struct Case {
    const char* name;
    bool aimAtWall;
    Vec3 target;
  };
  // For the wall case the direction is (1, -1, -0.5) - (0, 2, -8) = (1, -3, 7.5), of length about
  // 8.14, so about (0.12, -0.37, 0.92). The second case fires with an empty hit and expects the
  // origin as its target.
  for (const Case& k : {Case{"at the wall", true, {1, -1, -0.5f}},
                        Case{"into nothing: at the origin", false, {0, 0, 0}}}) {
    if (k.aimAtWall)
      controller->FireWeapon(HitAt(k.target));
    else
      controller->FireWeapon({});
    auto* bullet = dynamic_cast<Projectile*>(controller->InstantiatedWeapon());
    ASSERT_NE(bullet, nullptr) << k.name;
    EXPECT_TRUE(bullet->alive) << k.name;
    EXPECT_LT(Vec3::Distance(bullet->Target, k.target), 1e-3f) << k.name;
    EXPECT_LT(Vec3::Distance(bullet->GetTransform().GetPosition(), kSpawn), 1e-4f) << k.name;
    const Vec3 dir = (k.target - kSpawn).Normalized();
    auto* body = bullet->GetComponent<engine::RigidBody>();
    EXPECT_LT(Vec3::Distance(body->GetVelocity(), dir * pistol->data.Speed), 1e-3f) << k.name;
    EXPECT_GT(Vec3::Dot(bullet->GetTransform().Forward(), dir), 0.9999f) << k.name << " faces it";
    world.Step(2);
    const Vec3 p = bullet->GetTransform().GetPosition();
    // The length of the cross product with a unit direction is the distance from the line, so the
    // check holds however far the bullet has flown.
    EXPECT_LT(Vec3::Cross(p - kSpawn, dir).Length(), 1e-3f) << k.name << " on the line";
    // The bullet of this case is removed and a frame passes, so the next case starts with an empty
    // scene.
    controller->RemoveAllWeapons();
    world.Step();
  }
}

TEST_F(ProjectileTest, DeviatedBulletAimsOffTheHitPoint) {
  auto* pistol = Template<Projectile>("Weapons/Pistol");
  ASSERT_NE(pistol, nullptr);
  pistol->IsDeviated = true;
  // The offset is added to the hit point along the world's axes: (0, 0, -0.5) becomes (0.5, 0.25,
  // -0.5).
  pistol->Deviation = {0.5f, 0.25f, 0};
  controller->SelectWeapon(pistol);
  auto* bullet = Fire<Projectile>(kWallFace);
  ASSERT_NE(bullet, nullptr);
  EXPECT_LT(Vec3::Distance(bullet->Target, kWallFace + Vec3{0.5f, 0.25f, 0}), 1e-3f);
}

TEST_F(ProjectileTest, ReusedProjectileStartsWithNoTrail) {
  auto* pistol = Template<Projectile>("Weapons/Pistol");
  ASSERT_NE(pistol, nullptr);
  auto* bullet = world->Instantiate(*pistol);
  bullet->GetTransform().SetPosition({5, 5, 5});
  world.Step(3);
  bullet->GetTransform().SetPosition({5, 6, 5});
  world.Step(3);
  auto* trail = bullet->GetSceneObject().GetComponentInChildren<engine::TrailRenderer>();
  ASSERT_NE(trail, nullptr);
  // Without points laid down by the two moves above, the final check for an empty trail would pass
  // without showing anything.
  ASSERT_GT(trail->PositionCount(), 0);
  bullet->OnInitialiseWeapon({});
  EXPECT_EQ(trail->PositionCount(), 0);
}

struct HoleCase {
  const char* name;
  Vec3 aim;
  const char* tag;
  // The number of holes expected. With 0 the test ends after the count, and the two fields below
  // are not used.
  int holes;
  int flatAxis;  // 0 x, 1 y, 2 z: the axis along which every vertex of the hole agrees
  float flatAt;
};

class BulletHoleTest : public ProjectileTest, public ::testing::WithParamInterface<HoleCase> {};

TEST_P(BulletHoleTest, BulletLeavesAHoleAlongTheNormalOfAStaticWallAndGoesAtOnce) {
  const HoleCase& k = GetParam();
  // The floor is 1 m thick around y = -2.5, so its top is at y = -2, the height the "floor" case
  // aims at and expects its hole on.
  SceneObject* floor = StaticBox("Floor", {0, -2.5f, -3}, {10, 1, 10});
  floor->SetTag("StaticWall");
  wall->SetTag(k.tag);
  auto* pistol = Template<Projectile>("Weapons/Pistol");
  ASSERT_NE(pistol, nullptr);
  controller->SelectWeapon(pistol);
  auto* bullet = Fire<Projectile>(k.aim);
  ASSERT_NE(bullet, nullptr);
  // Becomes false once the weapon is destroyed, while the raw pointer would then dangle. The
  // destruction check below relies on it.
  engine::Ref<Weapon> instance(bullet);

  int removals = 0;
  bool aliveAtRemoval = true;
  engine::ScopedSubscription s = Weapon::onWeaponRemovedE.Listen([&](Weapon* w) {
    // The state is read inside the callback because the bullet still exists there; by the time the
    // test looks again it may be gone.
    ++removals;
    aliveAtRemoval = static_cast<Projectile*>(w)->alive;
  });
  EXPECT_TRUE(StepUntil([&] { return removals > 0; }));
  s.Reset();
  EXPECT_EQ(removals, 1);
  EXPECT_FALSE(aliveAtRemoval) << "removal is asked in the step of the contact";
  world.Step();
  EXPECT_FALSE(instance) << "destroyed at the end of that frame";
  EXPECT_EQ(controller->ActiveWeaponCountInScene(), 0);

  ASSERT_EQ(holes->HoleCount(), k.holes);
  if (k.holes == 0) return;
  // The vertices belong to the single hole the shot left, so they can be compared with the first
  // one: a hole tilted towards the flight path would give them different heights along the normal.
  const auto& v = holes->vertices;
  ASSERT_FALSE(v.empty());
  auto along = [&](const Vec3& p) { return k.flatAxis == 0 ? p.x : k.flatAxis == 1 ? p.y : p.z; };
  for (const Vec3& p : v) {
    EXPECT_NEAR(along(p), along(v[0]), 1e-3f) << "the hole lies flat, facing along the normal";
    EXPECT_LT(Vec3::Distance(p, k.aim), 0.3f) << "at the contact";
  }
  EXPECT_NEAR(along(v[0]), k.flatAt, 0.01f) << "on the surface";
}

// The floor shot drops 4 m over 4 m forward, from (0, 2, -8) to (0, -2, -4), and so arrives at 45
// degrees. Its hole must still lie flat in y, which shows that it follows the surface and not the
// flight. It lands well before the wall.
INSTANTIATE_TEST_SUITE_P(
    Surfaces, BulletHoleTest,
    ::testing::Values(HoleCase{"wall", {0.5f, 0.5f, -0.5f}, "StaticWall", 1, 2, -0.5f},
                      HoleCase{"floor", {0, -2, -4}, "StaticWall", 1, 1, -2},
                      HoleCase{"untagged wall", {0.5f, 0.5f, -0.5f}, "Untagged", 0, 0, 0}),
    [](const ::testing::TestParamInfo<HoleCase>& param) {
      std::string n = param.param.name;
      // Test names may hold only letters, digits and underscores, so "untagged wall" becomes
      // "untagged_wall".
      for (char& c : n)
        if (c == ' ') c = '_';
      return n;
    });

TEST_F(ProjectileTest, BulletSplintersWoodButNotOtherMaterials) {
  auto* pistol = Template<Projectile>("Weapons/Pistol");
  ASSERT_NE(pistol, nullptr);
  controller->SelectWeapon(pistol);
  auto* properties = wall->AddComponent<ObjectProperties>();
  const std::string effectName = pistol->data.WoodImpactParticleEffect->GetName();
  // Playing copies anywhere: a pooled copy lives under the pool service.
  auto countEffects = [&] {
    std::vector<engine::ParticleSystem*> systems;
    world->FindObjectsOfType(systems);
    int n = 0;
    // Each comparison adds 0 or 1. A copy that has stopped or is queued for destruction is left
    // out, so what remains is the effects still playing.
    for (engine::ParticleSystem* ps : systems)
      n += ps->GetSceneObject().GetName().find(effectName) == 0 &&
           !ps->GetSceneObject().IsDestroyQueued() && !ps->IsStopped();
    return n;
  };
  struct Case {
    ObjectProperties::ObjectMaterialProperty material;
    int effects;
  };
  using M = ObjectProperties::ObjectMaterialProperty;
  for (const Case& k : {Case{M::METAL, 0}, Case{M::WOOD, 1}}) {
    properties->_objectMaterial = k.material;
    // Counted before the shot and subtracted afterwards, so that only effects started by this
    // bullet are judged.
    const int before = countEffects();
    engine::Ref<Weapon> bullet(Fire<Projectile>(kWallFace));
    ASSERT_TRUE(bullet);
    // The reference turns false when the bullet is destroyed, which comes after its contact has
    // been handled, so the effect has already been started or not.
    ASSERT_TRUE(StepUntil([&] { return !bullet; }));
    EXPECT_EQ(countEffects() - before, k.effects) << static_cast<int>(k.material);
  }
}

TEST_F(ProjectileTest, BulletHandlesOnlyItsFirstContact) {
  auto* pistol = Template<Projectile>("Weapons/Pistol");
  ASSERT_NE(pistol, nullptr);
  auto* bullet = world->Instantiate(*pistol);
  bullet->OnInitialiseWeapon({});
  int removals = 0;
  engine::ScopedSubscription s = Weapon::onWeaponRemovedE.Listen([&](Weapon*) { ++removals; });
  // A contact made by hand: the wall's collider, object and transform are filled in and the rest
  // keeps its defaults. Delivering it twice stands for several contacts reported for one bullet,
  // without depending on how the physics groups them.
  engine::Collision hit;
  hit.collider = wall->GetComponent<engine::Collider>();
  hit.gameObject = wall;
  hit.transform = &wall->GetTransform();
  bullet->OnCollisionEnter(hit);
  bullet->OnCollisionEnter(hit);
  s.Reset();
  EXPECT_EQ(removals, 1);
  EXPECT_EQ(holes->HoleCount(), 1);
}

TEST_F(ProjectileTest, RocketExplodesOnItsFirstContactAndIsRemovedOneFrameLater) {
  auto* rocketTemplate = Template<ProjectileExplosiveImpact>("Weapons/Rocket");
  ASSERT_NE(rocketTemplate, nullptr);
  controller->SelectWeapon(rocketTemplate);
  const int magazine = controller->SelectedWeaponCurrentAmmo;
  std::vector<int> ammo;
  engine::ScopedSubscription a = Weapon::onWeaponAmmoE.Listen([&](int n) { ammo.push_back(n); });
  // A loose box beside the aimed point, inside the blast.
  engine::RigidBody* box = LooseBox("Box", {1.6f, 0, -1.5f});
  world.Step();

  auto* rocket = Fire<ProjectileExplosiveImpact>({0, 0, -0.5f});
  ASSERT_NE(rocket, nullptr);
  engine::Ref<Weapon> instance(rocket);
  // Stops listening straight after the launch, so the list holds that one shot and nothing that
  // happens in flight.
  a.Reset();
  EXPECT_EQ(ammo, std::vector<int>{magazine - 1}) << "one round used at launch";
  EXPECT_EQ(Sounds("rocket_launch"), 1);

  // Frame numbers, where 0 means not yet.
  uint64_t exploded = 0, removed = 0;
  Vec3 where;
  engine::ScopedSubscription r =
      Weapon::onWeaponRemovedE.Listen([&](Weapon*) { removed = engine::Time::FrameCount(); });
  // The explosion is noticed between frames and the removal inside its callback. Once the
  // explosion's frame is stored the rocket is no longer read, which matters because the last call
  // comes after its removal.
  ASSERT_TRUE(StepUntil([&] {
    if (!exploded && rocket->HasExploded) {
      exploded = engine::Time::FrameCount();
      where = rocket->GetTransform().GetPosition();
    }
    return removed != 0;
  }));
  r.Reset();
  ASSERT_NE(exploded, 0u);
  EXPECT_EQ(removed, exploded + 1);
  EXPECT_NEAR(where.z, -0.5f, 0.4f) << "at the wall";
  world.Step();
  EXPECT_FALSE(instance);

  EXPECT_EQ(Events("explosion").size(), 1u) << "one blast";
  EXPECT_EQ(Sounds("explosion"), 2) << "the rocket's own and the explosion's";
  const std::string effect =
      rocketTemplate->data.ExplosionParticleEffect->GetSceneObject().GetName();
  EXPECT_EQ(ActivePooled(effect), 2) << "the rocket's own effect and the explosion's";
  // Asserted because the next check reads the first shake.
  ASSERT_EQ(shaker->ShakeCount(), 1);
  // The shake grows with the template's force: a force of 800 would give a magnitude of 2.
  EXPECT_FLOAT_EQ(shaker->Shakes()[0].Magnitude(), rocketTemplate->Force() / 400);
  EXPECT_GT(box->GetVelocity().x, 0.5f) << "the blast pushes loose bodies away";
}

TEST_F(ProjectileTest, RocketThatIgnoresGlassDoesNotExplodeOnAPane) {
  // Events are totals for the whole test, so the exploding pass runs first and finds exactly its
  // own blast.
  for (bool ignores : {false, true}) {
    SCOPED_TRACE(ignores ? "ignores glass" : "explodes on glass");
    auto* rocketTemplate = Template<ProjectileExplosiveImpact>("Weapons/Rocket");
    ASSERT_NE(rocketTemplate, nullptr);
    rocketTemplate->IgnoresGlass = ignores;
    controller->SelectWeapon(rocketTemplate);
    SceneObject* pane =
        StaticBox("Pane", {0, 0.5f, -3}, {3, 3, 0.05f}, BreakableSurface::glassLayer);
    // The pane is 0.05 m thick around z = -3, so its front is at z = -3.025. The aim lies just
    // inside the glass and the ray stops on that front face.
    auto* rocket = Fire<ProjectileExplosiveImpact>({0, 0.5f, -3.02f});
    ASSERT_NE(rocket, nullptr);
    engine::Ref<Weapon> instance(rocket);
    world.Step(60);
    if (ignores) {
      // The reference is checked first, since the raw pointer may be read only while the rocket
      // exists.
      ASSERT_TRUE(instance) << "no explosion, no removal";
      EXPECT_FALSE(rocket->HasExploded);
    } else {
      EXPECT_FALSE(instance);
      const std::vector<std::string> blasts = Events("explosion");
      ASSERT_EQ(blasts.size(), 1u);
    }
    controller->RemoveAllWeapons();
    // The old pane goes before the next pass builds its own in the same place.
    world->Destroy(*pane);
    world.Step();
  }
}

TEST_F(ProjectileTest, RocketInSpaceDoesNotExplodeAndIsRemovedAfterItsDelay) {
  world->GetClock().maximumDeltaTime = 1;
  auto* rocketTemplate = Template<ProjectileExplosiveImpact>("Weapons/Rocket");
  ASSERT_NE(rocketTemplate, nullptr);
  controller->SelectWeapon(rocketTemplate);
  auto* rocket = Fire<ProjectileExplosiveImpact>(kWallFace);
  ASSERT_NE(rocket, nullptr);
  // Set on the launched rocket and not on the template, so it takes effect after the launch.
  rocket->InSpace = true;
  engine::Ref<Weapon> instance(rocket);
  // Waits until the rocket is within 0.7 m of the wall's face, so the removal delay is timed from
  // close to the contact. The two waits that follow end 0.3 s before and 0.3 s after that delay,
  // which leaves room for the rest of the flight.
  ASSERT_TRUE(StepUntil([&] { return rocket->GetTransform().GetPosition().z > -1.2f; }, 60));
  world.Simulate(rocket->timeToRemove - 0.3);
  ASSERT_TRUE(instance);
  EXPECT_FALSE(rocket->HasExploded);
  world.Simulate(0.6);
  EXPECT_FALSE(instance);
  EXPECT_TRUE(Events("explosion").empty());
  EXPECT_EQ(shaker->ShakeCount(), 0);
}

TEST_F(ProjectileTest, ArrowStuckInAWallWithoutABodyStaysWhereItStruck) {
  auto* bow = Template<Arrow>("Weapons/Bow");
  ASSERT_NE(bow, nullptr);
  controller->SelectWeapon(bow);
  auto* arrow = Fire<Arrow>({0.5f, 0.5f, -0.5f});
  ASSERT_NE(arrow, nullptr);
  engine::Ref<Weapon> instance(arrow);
  ASSERT_TRUE(StepUntil([&] { return arrow->impact; }));
  world.Step();
  auto* joint = arrow->GetComponent<engine::FixedJoint>();
  ASSERT_NE(joint, nullptr);
  // The wall has no rigid body to connect to, so the joint has none either.
  EXPECT_FALSE(joint->connectedBody) << "held to the world";
  EXPECT_FLOAT_EQ(joint->breakForce, 2000);
  EXPECT_FLOAT_EQ(joint->breakTorque, 2000);
  // The bow's template flies without gravity. With it on after the impact, it is the joint that
  // keeps the arrow up during the long wait below.
  EXPECT_TRUE(arrow->GetComponent<engine::RigidBody>()->useGravity);
  const Vec3 stuck = arrow->GetTransform().GetPosition();
  // Longer than the arrow's 5 s space check, so an arrow in the room is shown to come through it.
  world.Simulate(6);
  ASSERT_TRUE(instance) << "an arrow does not remove itself";
  // The joint holds the placement of the step after the contact; the wall may still ease
  // an arrow that sank in a little back out.
  EXPECT_LT(Vec3::Distance(arrow->GetTransform().GetPosition(), stuck), 0.1f);
  EXPECT_LT(arrow->GetComponent<engine::RigidBody>()->GetVelocity().Length(), 0.05f) << "at rest";
  EXPECT_EQ(controller->ActiveWeaponCountInScene(), 1);
}

TEST_F(ProjectileTest, ArrowPinsToALooseBoxAndFallsWithIt) {
  auto* bow = Template<Arrow>("Weapons/Bow");
  ASSERT_NE(bow, nullptr);
  controller->SelectWeapon(bow);
  // The box's front face is at z = -3.5, where the arrow is aimed, slightly off its centre.
  engine::RigidBody* box = LooseBox("Box", {0, 1, -3});
  // The floor's top is at y = -2.5, so the box comes to rest with its centre near -2, after a fall
  // of 3 m that takes about 0.8 s under normal gravity.
  StaticBox("Floor", {0, -3, -3}, {10, 1, 10});
  world.Step();
  auto* arrow = Fire<Arrow>({0.2f, 1.2f, -3.5f});
  ASSERT_NE(arrow, nullptr);
  ASSERT_TRUE(StepUntil([&] { return arrow->impact; }));
  world.Step(2);
  auto* joint = arrow->GetComponent<engine::FixedJoint>();
  ASSERT_NE(joint, nullptr);
  EXPECT_EQ(joint->connectedBody.Get(), box);

  const engine::Transform& boxT = box->GetTransform();
  // Measured in the box's own space, so the comparison after the fall still holds if the box has
  // turned.
  const Vec3 pinned = boxT.InverseTransformPoint(arrow->GetTransform().GetPosition());
  box->useGravity = true;
  // A body at rest may have been put to sleep, and a sleeping body would not start to fall just
  // because the flag changed.
  box->WakeUp();
  world.Simulate(1.5);
  EXPECT_LT(boxT.GetPosition().y, -1.5f) << "the box fell to the floor";
  EXPECT_LT(Vec3::Distance(boxT.InverseTransformPoint(arrow->GetTransform().GetPosition()), pinned),
            0.05f)
      << "the arrow came along";
  EXPECT_FALSE(joint->IsBroken());
}

TEST_F(ProjectileTest, ArrowIsNotStuckToLayer21AndFalls) {
  auto* bow = Template<Arrow>("Weapons/Bow");
  ASSERT_NE(bow, nullptr);
  controller->SelectWeapon(bow);
  wall->SetLayer(Arrow::kNoStickLayer);
  auto* arrow = Fire<Arrow>({0.5f, 1.5f, -0.5f});
  ASSERT_NE(arrow, nullptr);
  ASSERT_TRUE(StepUntil([&] { return arrow->impact; }));
  const float struckAt = arrow->GetTransform().GetPosition().y;
  // Half a second of free fall is about 1.2 m, well over the 0.5 m asked for. There is no floor in
  // this test to catch the arrow.
  world.Simulate(0.5);
  EXPECT_EQ(arrow->GetComponent<engine::FixedJoint>(), nullptr);
  EXPECT_LT(arrow->GetTransform().GetPosition().y, struckAt - 0.5f) << "it drops";
}

TEST_F(ProjectileTest, ArrowInSpaceIsRemovedAfterTheCheckAndItsDelay) {
  world->GetClock().maximumDeltaTime = 1;
  auto* bow = Template<Arrow>("Weapons/Bow");
  ASSERT_NE(bow, nullptr);
  // Room for both arrows, so that neither is removed for exceeding the limit.
  bow->data.MaximumInstances = 2;
  controller->SelectWeapon(bow);
  controller->unlimited = true;
  // One flies off into space through the corner; one stays in the room, stuck in the wall.
  engine::Ref<Weapon> kept(Fire<Arrow>({0.5f, 0.5f, -0.5f}));
  ASSERT_TRUE(kept);
  world.Step(5);
  // The comma fires first and then reads the instance. Fire is not used because its aiming ray
  // must hit something, while this shot has an empty hit. Such a shot heads for the origin and so
  // for the wall, which is why its velocity is replaced by one straight up.
  auto* lost = dynamic_cast<Arrow*>((controller->FireWeapon({}), controller->InstantiatedWeapon()));
  ASSERT_NE(lost, nullptr);
  lost->GetComponent<engine::RigidBody>()->SetVelocity({0, 30, 0});
  lost->InSpace = true;
  engine::Ref<Weapon> lostRef(lost);
  const double check = Arrow::kSpaceCheckDelay + lost->timeToRemove;
  // The arrow must still be there 0.3 s before the check and the delay have both run out, and be
  // gone 0.3 s after.
  world.Simulate(check - 0.3);
  EXPECT_TRUE(lostRef);
  world.Simulate(0.6);
  EXPECT_FALSE(lostRef) << "removed " << lost->timeToRemove << " s after the 5 s check";
  EXPECT_TRUE(kept) << "stays until a reset";
  controller->RemoveAllWeapons();
  world.Step();
  EXPECT_FALSE(kept);
}

struct AmmoCase {
  const char* path;
  bool removesFromAmmo;
};

class ProjectileAmmoTest : public ProjectileTest, public ::testing::WithParamInterface<AmmoCase> {};

TEST_P(ProjectileAmmoTest, EachLaunchUsesOneRoundAndAnEmptyMagazineReloads) {
  auto* t = Template<Projectile>(GetParam().path);
  ASSERT_NE(t, nullptr);
  t->_removesFromAmmo = GetParam().removesFromAmmo;
  t->data.MaximumInstances = -1;
  controller->SelectWeapon(t);
  const int magazine = controller->SelectedWeaponCurrentAmmo;
  ASSERT_GT(magazine, 0);
  std::vector<int> announced;
  engine::ScopedSubscription s =
      Weapon::onWeaponAmmoE.Listen([&](int n) { announced.push_back(n); });
  // No step is taken between shots, so the rounds are used by the launches themselves. The aim
  // moves 0.1 m each time: the twentieth shot is at x = 1.9, still on the wall, which ends at x =
  // 2.
  for (int i = 0; i < magazine; ++i) {
    EXPECT_FALSE(controller->IsReloading()) << i;
    controller->FireWeapon(HitAt({0.1f * static_cast<float>(i), 0, -0.5f}));
  }
  s.Reset();
  if (!GetParam().removesFromAmmo) {
    EXPECT_TRUE(announced.empty());
    EXPECT_EQ(controller->SelectedWeaponCurrentAmmo, magazine);
    EXPECT_FALSE(controller->IsReloading());
    return;
  }
  std::vector<int> expected;
  // The count announced is what remains after each shot: a magazine of 3 gives 2, 1, 0.
  for (int left = magazine - 1; left >= 0; --left)
    expected.push_back(left);
  EXPECT_EQ(announced, expected);
  EXPECT_TRUE(controller->IsReloading()) << "the emptied magazine reloads";
  EXPECT_EQ(Sounds("empty_click"), 0) << "silently";
}

// The pistol comes twice: its second run switches off the use of ammunition and expects a full
// magazine, no announcements and no reload.
INSTANTIATE_TEST_SUITE_P(Templates, ProjectileAmmoTest,
                         ::testing::Values(AmmoCase{"Weapons/Pistol", true},
                                           AmmoCase{"Weapons/Rocket", true},
                                           AmmoCase{"Weapons/Bow", true},
                                           AmmoCase{"Weapons/Pistol", false}));

}  // namespace
}  // namespace Brakkon::test

namespace Brakkon::test {
namespace {

// A stuck arrow is seen from the side: its tail leans off the line of sight, out of the wall,
// with its point still at the wall.
TEST_F(ProjectileTest, AStuckArrowLeansSoItsShaftShowsFromTheCamera) {
  auto* bow = Template<Arrow>("Weapons/Bow");
  ASSERT_NE(bow, nullptr);
  controller->SelectWeapon(bow);
  auto* arrow = Fire<Arrow>({0.3f, 0.4f, -0.5f});
  ASSERT_NE(arrow, nullptr);
  ASSERT_TRUE(StepUntil([&] { return arrow->impact; }));
  // A few more frames after the contact let the arrow take up its stuck pose before it is
  // measured.
  world.Step(3);
  const engine::Transform& t = arrow->GetTransform();
  const Vec3 front = t.TransformPoint({0, 0, 0.3f});  // the point's end of its collider
  const Vec3 tail = t.Forward() * -1.0f;
  const Vec3 toEye = camera->GetTransform().GetPosition() - front;
  // An angle of 0 would have the shaft pointing straight at the camera. One degree is allowed for
  // small movements by the physics.
  EXPECT_GE(Vec3::Angle(tail, toEye), kLeastViewAngle - 1) << "not seen end-on";
  // Out of the wall is towards negative z. For a unit vector, -0.3 means that the shaft stands at
  // least about 17 degrees off the wall's surface.
  EXPECT_LT(tail.z, -0.3f) << "the shaft stands out of the wall, towards the viewer";
  EXPECT_NEAR(front.z, kWallFace.z, 0.08f) << "its point is at the wall";
  // With z set to 0 on both sides, only the shift across the wall counts; the depth has its own
  // check above.
  EXPECT_LT(Vec3::Distance({front.x, front.y, 0}, {0.3f, 0.4f, 0}), 0.25f) << "where it struck";
}

}  // namespace
}  // namespace Brakkon::test
