// The rubble the shipped voxel blocks shed: chips where a hit takes material, in the block's
// colour, none where it takes nothing; the chips fall out of the hit, come to rest on the floor
// and fade; hits on a warm block allocate nothing.

#include "destruction/voxel_rubble.h"

#include <gtest/gtest.h>

#include "app/particle_physics_bridge.h"
#include "app/registration.h"
#include "destruction/voxel_wall.h"
#include "engine/physics/box_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/testing/allocation_counter.h"
#include "engine/testing/test_world.h"

namespace Brakkon::test {
namespace {

using engine::Vec3;

class VoxelRubbleTest : public ::testing::Test {
 protected:
  VoxelRubbleTest() {
    static bool registered = [] {
      Brakkon::app::RegisterComponentTypes();
      return true;
    }();
    (void)registered;
    const engine::Result<engine::AudioSystem*> sound = world.UseSilentSound();
    EXPECT_TRUE(sound) << sound.error;
    world.UseAssets();
    floor = world.Spawn("Floor");
    floor->GetTransform().SetPosition({0, -0.5f, 0});
    floor->AddComponent<engine::BoxCollider>()->size = {20, 1, 20};
  }

  VoxelWall* Block(std::string_view path, Vec3 at) {
    auto loaded = world.SpawnTemplate(path);
    EXPECT_TRUE(loaded) << loaded.error;
    if (!loaded) return nullptr;
    loaded.value->GetTransform().SetPosition(at);
    world.Step();
    return loaded.value->GetComponent<VoxelWall>();
  }
  static engine::ParticleSystem* Chips(VoxelWall& wall) {
    engine::Transform* rubble = wall.GetTransform().Find("Rubble");
    return rubble ? rubble->GetSceneObject().GetComponent<engine::ParticleSystem>() : nullptr;
  }

  engine::testing::TestWorld world{0.02};
  // Particle collisions through physics casts, as the program connects them.
  Brakkon::app::ParticlePhysicsBridge particlePhysics;
  engine::SceneObject* floor = nullptr;
};

struct HitCase {
  const char* name;
  const char* block;
  Vec3 hit;  // relative to the block's middle (it stands 1.75 m up on the floor)
  float brush;
  float amplitude;
  bool sheds;
  Vec3 shedAt{};  // where the chips start, relative to the block's middle
};

class VoxelRubbleHit : public VoxelRubbleTest, public ::testing::WithParamInterface<HitCase> {};

TEST_P(VoxelRubbleHit, ShedsChipsOfItsColourWhereMaterialGoes) {
  const HitCase& c = GetParam();
  const Vec3 middle{0, 2, 2};
  VoxelWall* wall = Block(c.block, middle);
  ASSERT_NE(wall, nullptr);
  engine::ParticleSystem* chips = Chips(*wall);
  ASSERT_NE(chips, nullptr);
  EXPECT_EQ(chips->ParticleCount(), 0);
  wall->RemoveTerrain(middle + c.hit, c.brush, c.amplitude);
  if (!c.sheds) {
    EXPECT_EQ(chips->ParticleCount(), 0);
    return;
  }
  ASSERT_GT(chips->ParticleCount(), 0);
  EXPECT_LE(chips->ParticleCount(), chips->maxParticles);
  const engine::Color colour =
      wall->GetComponent<engine::MeshRenderer>()->DrawMaterial().GetMainColor();
  EXPECT_FLOAT_EQ(chips->startColor.r, colour.r);
  EXPECT_FLOAT_EQ(chips->startColor.g, colour.g);
  for (const auto& p : chips->Particles())
    EXPECT_LT(Vec3::Distance(p.position, middle + c.shedAt), 0.3f) << "shed at the hit";

  // They fall to the floor and lie still there, then fade away.
  world.Simulate(3);
  ASSERT_GT(chips->ParticleCount(), 0);
  for (const auto& p : chips->Particles()) {
    EXPECT_LT(p.position.y, 0.3f) << "fell";
    EXPECT_GT(p.position.y, -0.05f) << "on the floor, not through it";
    EXPECT_LT(p.velocity.Length(), 0.5f) << "at rest";
  }
  world.Simulate(6);
  EXPECT_EQ(chips->ParticleCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, VoxelRubbleHit,
    ::testing::Values(
        // A bullet on the wall's face (brush and amplitude of a projectile's impact).
        HitCase{"BulletOnTheWall",
                "Props/Voxel/VoxelWall",
                {0.3f, -0.5f, -0.25f},
                0.75f,
                1,
                true,
                {0.3f, -0.5f, -0.25f}},
        // A blast in front of the wall: what is shed comes from the wall's face.
        HitCase{"BlastBeforeTheWall",
                "Props/Voxel/VoxelWall",
                {0, 0, -1.2f},
                12,
                1.5f,
                true,
                {0, 0, -0.25f}},
        HitCase{"BulletOnTheColumn",
                "Props/Voxel/VoxelBeam",
                {0.375f, 0, 0},
                0.75f,
                1,
                true,
                {0.375f, 0, 0}},
        // A laser's single nibble is less than a chip's worth: nothing falls yet.
        HitCase{"LaserNibble", "Props/Voxel/VoxelWall", {0, 0, -0.25f}, 1, 0.3f, false},
        HitCase{"MissBeyondTheBrush", "Props/Voxel/VoxelWall", {0, 0, -3}, 0.75f, 1, false}),
    [](const ::testing::TestParamInfo<HitCase>& p) { return std::string(p.param.name); });

TEST_F(VoxelRubbleTest, OneHitShedsABoundedHandfulAndOtherBlocksShedNothing) {
  VoxelWall* hit = Block("Props/Voxel/VoxelWall", {0, 2, 2});
  VoxelWall* other = Block("Props/Voxel/VoxelWall", {8, 2, 2});
  ASSERT_TRUE(hit && other);
  hit->RemoveTerrain({0, 2, 2}, 40, 2);  // all of it
  const VoxelRubble* rubble =
      hit->GetTransform().Find("Rubble")->GetSceneObject().GetComponent<VoxelRubble>();
  ASSERT_NE(rubble, nullptr);
  EXPECT_EQ(Chips(*hit)->ParticleCount(), rubble->_mostChipsPerHit);
  EXPECT_EQ(Chips(*other)->ParticleCount(), 0);
}

TEST_F(VoxelRubbleTest, HitsOnAWarmBlockAllocateNothing) {
  VoxelWall* wall = Block("Props/Voxel/VoxelWall", {0, 2, 2});
  ASSERT_NE(wall, nullptr);
  wall->RemoveTerrain({-2, 1, 1.75f}, 0.75f, 1);  // warms the rubble
  world.Step();
  engine::testing::AllocationCounter counter;
  for (int i = 0; i < 10; ++i)
    wall->RemoveTerrain({-1.5f + 0.3f * static_cast<float>(i), 2, 1.75f}, 0.75f, 1);
  EXPECT_EQ(counter.Count(), 0u);
  EXPECT_GT(Chips(*wall)->ParticleCount(), 5);
}

TEST_F(VoxelRubbleTest, ALasersNibblesTrickleChips) {
  VoxelWall* wall = Block("Props/Voxel/VoxelWall", {0, 2, 2});
  ASSERT_NE(wall, nullptr);
  for (int i = 0; i < 20; ++i)
    wall->RemoveTerrain({0, 2, 1.75f}, 1, 0.3f);
  const int chips = Chips(*wall)->ParticleCount();
  EXPECT_GE(chips, 2);
  EXPECT_LE(chips, 20) << "no more than one a nibble";
}

}  // namespace
}  // namespace Brakkon::test
