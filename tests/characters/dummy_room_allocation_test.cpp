// In the furnished room, once it runs, what weapons do to the dummies and the pieces around
// them allocates nothing: no operator new, and no block from the system heap for the physics
// library. Each row is a first time, the moment something used to make its room: a dummy's
// first hit, every limb torn off, the first blast against the brick wall, a retired piece
// coming back into the world. The rows run in turn in one room, as a player's run would.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/particle_physics_bridge.h"
#include "app/registration.h"
#include "characters/character.h"
#include "characters/character_component.h"
#include "destruction/blast.h"
#include "destruction/debris_retirement.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/bullet_allocations.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/mesh_collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/primitives.h"
#include "engine/testing/allocation_counter.h"
#include "engine/testing/test_world.h"
#include "tests/support/furnished_room_scene.h"
#include "tests/support/stand_in_weapon.h"

namespace Brakkon::test {
namespace {

using engine::Vec3;

// Where the brick wall stands in the room, and how far a round's hit on it reaches (m).
constexpr Vec3 kBrickWall{-4.5f, 1.5f, 2.3f};
constexpr float kRoundsReach = 0.75f;

// Where a debugger can stop to look at a row's allocations.
[[gnu::noinline]] void MeasuredBegin() {
  asm volatile("");
}

class DummyRoomAllocationTest : public ::testing::Test {
 public:  // the rows' steps reach in
  DummyRoomAllocationTest() {
    Brakkon::app::RegisterComponentTypes();
    engine::physics::CountBulletAllocations();
    BuildFurnishedRoomScene(world);
    world.Step(30);  // the room settles and prepares what it prepares ahead
    // What a player's run writes out is no part of the game's cost.
    engine::EventLog::Close();
    world.GetEngine().FindObjectsOfType(dummies);
  }

  /// A weapon for the dummies to be hit by, made before anything is measured.
  engine::Collider& HitBy() {
    if (!_weapon) {
      engine::SceneObject* o = world.Spawn("Shot");
      o->GetTransform().SetPosition({0, 1, -3});
      auto* w = o->AddComponent<StandInWeapon>();
      w->data.Damage = 10;
      w->data.Force = 30;
      auto* c = o->AddComponent<engine::BoxCollider>();
      c->size = {0.05f, 0.05f, 0.05f};
      c->SetEnabled(false);  // only named as what struck
      _weapon = c;
    }
    return *_weapon.Get();
  }

  /// A small convex piece lying on the floor at `at`, away from the camera: a broken piece
  /// as the retirement finds them.
  engine::RigidBody* MakePiece(const Vec3& at) {
    engine::SceneObject* o = world.Spawn("Piece");
    o->GetTransform().SetPosition(at);
    o->GetTransform().SetLocalScale({0.15f, 0.15f, 0.15f});
    const engine::MeshPtr cube = engine::primitives::Cube();
    o->AddComponent<engine::MeshFilter>()->sharedMesh = cube;
    o->AddComponent<engine::MeshRenderer>();
    auto* collider = o->AddComponent<engine::MeshCollider>();
    collider->convex = true;
    const std::vector<Vec3> corners = {
        {-0.5f, -0.5f, -0.5f}, {0.5f, -0.5f, -0.5f}, {-0.5f, 0.5f, -0.5f}, {0.5f, 0.5f, -0.5f},
        {-0.5f, -0.5f, 0.5f},  {0.5f, -0.5f, 0.5f},  {-0.5f, 0.5f, 0.5f},  {0.5f, 0.5f, 0.5f}};
    const std::vector<uint32_t> triangles = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                             2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    collider->SetMesh(corners, triangles);
    return o->AddComponent<engine::RigidBody>();
  }

  std::vector<Character*> dummies;
  std::vector<engine::CharacterJoint*> joints;
  Brakkon::app::ParticlePhysicsBridge particles;
  engine::testing::TestWorld world{1.0 / 60.0};

 private:
  engine::Ref<engine::Collider> _weapon;
};

struct Row {
  const char* name;
  /// Made ready before the row is measured (may be empty).
  std::function<void(DummyRoomAllocationTest&)> prepare;
  /// What the player's weapons do; the frames after it are measured too.
  std::function<void(DummyRoomAllocationTest&)> act;
  /// That it did, looked at right after the act (may be empty; not measured).
  std::function<void(DummyRoomAllocationTest&)> check;
  int frames;
};

// Live particles of the systems named `name` in the scene.
int LiveParticles(engine::Engine& engine, const std::string& name) {
  std::vector<engine::ParticleSystem*> systems;
  engine.FindObjectsOfType(systems);
  int live = 0;
  for (const engine::ParticleSystem* s : systems)
    if (s->GetSceneObject().GetName() == name) live += s->ParticleCount();
  return live;
}

TEST_F(DummyRoomAllocationTest, WeaponsOnTheDummiesAndThePiecesAroundThemAllocateNothing) {
  ASSERT_EQ(dummies.size(), 3u) << "the room's three dummies";
  engine::Ref<engine::RigidBody> piece;

  const std::vector<Row> rows = {
      {"the first blast against the brick wall, its rubble thrown", nullptr,
       [](DummyRoomAllocationTest&) { BlastVoxelWalls(kBrickWall, kRoundsReach, 1); },
       [](DummyRoomAllocationTest& t) {
         EXPECT_GT(LiveParticles(t.world.GetEngine(), "Rubble"), 0);
       },
       60},
      {"each dummy's first hit, a splash of its colour",
       [](DummyRoomAllocationTest& t) { (void)t.HitBy(); },
       [](DummyRoomAllocationTest& t) {
         engine::Collider& weapon = t.HitBy();
         for (Character* c : t.dummies) {
           Weapon::IncrementDamageId();
           const Vec3 chest = c->GetTransform().GetPosition() + Vec3{0, 1.3f, 0};
           c->CollisionCheck(chest, {0, 0, -30}, 1, &weapon);
         }
       },
       [](DummyRoomAllocationTest& t) {
         EXPECT_EQ(LiveParticles(t.world.GetEngine(), "Hit Splash"), 3 * 14);
       },
       30},
      {"a retired piece brought back by a blast",
       [&piece](DummyRoomAllocationTest& t) {
         engine::RigidBody* body = t.MakePiece({2.6f, 0.2f, 0.6f});
         piece = body;
         DebrisRetirement* retirement = DebrisRetirement::instance.Get();
         ASSERT_NE(retirement, nullptr);
         // It falls, comes to rest, and the game retires it.
         for (int frame = 0; frame < 600 && !retirement->IsRetired(*body); ++frame)
           t.world.Step();
         ASSERT_TRUE(retirement->IsRetired(*body));
         t.world.Step();
       },
       [&piece](DummyRoomAllocationTest&) {
         engine::RigidBody* body = piece.Get();
         if (!body) return;
         // A blast walks what it reaches; this one only looks.
         BlastWalk(body->GetTransform().GetPosition(), 0.5f, engine::kAllLayers, std::nullopt,
                   [](engine::Collider&) {});
       },
       [&piece](DummyRoomAllocationTest&) {
         ASSERT_NE(piece.Get(), nullptr);
         EXPECT_FALSE(DebrisRetirement::instance->IsRetired(*piece.Get()));
         EXPECT_TRUE(piece->IsEnabled());
       },
       30},
      {"every limb of every dummy torn off, one a frame",
       [](DummyRoomAllocationTest& t) {
         // Outermost first, so that each joint still holds its limb to the dummy.
         for (Character* c : t.dummies) {
           std::vector<engine::CharacterJoint*> own;
           c->GetSceneObject().GetComponentsInChildren(own, true);
           t.joints.insert(t.joints.end(), own.rbegin(), own.rend());
         }
       },
       [](DummyRoomAllocationTest& t) {
         for (Character* c : t.dummies) {
           c->TurnToRagdoll();
           t.world.Step();
         }
         for (engine::CharacterJoint* joint : t.joints) {
           joint->breakForce = 0;
           joint->breakTorque = 0;
           t.world.Step(2);
         }
       },
       nullptr, 120},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.prepare) row.prepare(*this);
    if (HasFatalFailure()) return;
    world.Step();
    size_t allocations = 0;
    size_t heap = engine::physics::BulletHeapAllocationCount();
    {
      engine::testing::AllocationCounter counter;
      MeasuredBegin();
      row.act(*this);
      allocations += counter.Count();
    }
    heap = engine::physics::BulletHeapAllocationCount() - heap;
    if (row.check) row.check(*this);
    const size_t heapBefore = engine::physics::BulletHeapAllocationCount();
    {
      engine::testing::AllocationCounter counter;
      world.Step(row.frames);
      allocations += counter.Count();
    }
    heap += engine::physics::BulletHeapAllocationCount() - heapBefore;
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(heap, 0u) << "blocks the physics library took from the system heap";
  }

  // The rows did what they say.
  for (Character* c : dummies) {
    EXPECT_TRUE(c->IsRagdoll());
    EXPECT_FALSE(c->CanStand());
    std::vector<CharacterComponent*> parts;
    c->GetSceneObject().GetComponentsInChildren(parts, true);
    EXPECT_EQ(parts.size(), 1u) << "only the hips stay on " << c->GetSceneObject().GetName();
  }
}

}  // namespace
}  // namespace Brakkon::test
