// Debris per material: which template each material sheds, where the copy goes, and the
// shipped debris effects ending by themselves.

#include "destruction/debris_controller.h"

#include <gtest/gtest.h>

#include "destruction_fixture.h"
#include "engine/core/transform.h"
#include "engine/render/particle_system.h"
#include "engine/testing/allocation_counter.h"
#include "world/room_controller.h"

namespace Brakkon::test {
namespace {

using engine::SceneObject;
using engine::Vec3;

// Raises the material collision event by hand, or lets boxes collide, and checks which template
// DebrisController copies and where the copy lands. The Debris fixture gives the controller six
// bare templates whose names tell the copies apart. ShippedEffect plays the shipped effects singly
// until they remove themselves. PooledDebris loads the shipped impact effects, whose copies are
// made at Start, live under the controller and are switched on and off instead of being made and
// destroyed.
class Debris : public DestructionTest {
 protected:
  void SetUp() override {
    controllerObject = world.Spawn("Debris");
    // The tests raise the event without stepping first, so the controller has to be listening as
    // soon as it is added.
    controller = controllerObject->AddComponent<DebrisController>();
    controller->_rockDebris = world->CreateTemplate("rock");
    controller->_woodDebris = world->CreateTemplate("wood");
    controller->_glassDebris = world->CreateTemplate("glass");
    controller->_metalDebris = world->CreateTemplate("metal");
    controller->_plasticDebris = world->CreateTemplate("plastic");
    controller->_wallDebris = world->CreateTemplate("wall");
  }
  /// The debris copies playing in the scene (named "rock (Copy)" for "rock"); the pooled
  /// copies waiting switched off are left out.
  std::vector<SceneObject*> Copies() {
    std::vector<SceneObject*> out;
    std::vector<engine::Transform*> all;
    world->FindObjectsOfType(all, true);
    for (engine::Transform* t : all) {
      const std::string& n = t->GetSceneObject().GetName();
      if (n.find("(Copy)") != std::string::npos && t->GetSceneObject().IsActiveInHierarchy())
        out.push_back(&t->GetSceneObject());
    }
    return out;
  }
  SceneObject* controllerObject = nullptr;
  DebrisController* controller = nullptr;
};

struct DebrisCase {
  Material material;
  const char* debris;  // nullptr: none
};

class DebrisPerMaterial : public Debris, public ::testing::WithParamInterface<DebrisCase> {};

TEST_P(DebrisPerMaterial, ShedsItsTemplateAtThePositionWithNoRotation) {
  const DebrisCase c = GetParam();
  const Vec3 where{1, 2, 3};
  ObjectProperties::onMaterialCollisionE.Raise(c.material, 0.7f, where);
  // Read with no step in between: the copy has to exist by the time Raise returns.
  const std::vector<SceneObject*> copies = Copies();
  if (!c.debris) {
    EXPECT_TRUE(copies.empty());
    return;
  }
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0]->GetName(), std::string(c.debris) + " (Copy)");
  EXPECT_EQ(copies[0]->GetTransform().GetPosition(), where);
  EXPECT_NEAR(
      engine::Quat::Angle(copies[0]->GetTransform().GetRotation(), engine::Quat::Identity()), 0.0f,
      1e-4f);
}

// Several materials share a template: WOODFLOOR uses wood, PIPE, BARREL and LIGHTMETAL use metal,
// and DUMMY uses plastic. The seven without one are listed again in the test of the shipped
// effects, so a change here belongs there too.
INSTANTIATE_TEST_SUITE_P(
    AllMaterials, DebrisPerMaterial,
    ::testing::Values(DebrisCase{Material::ROCK, "rock"}, DebrisCase{Material::WOOD, "wood"},
                      DebrisCase{Material::GLASS, "glass"}, DebrisCase{Material::METAL, "metal"},
                      DebrisCase{Material::PLASTIC, "plastic"},
                      DebrisCase{Material::WOODFLOOR, "wood"}, DebrisCase{Material::WALL, "wall"},
                      DebrisCase{Material::CEREAL, nullptr}, DebrisCase{Material::TROLLEY, nullptr},
                      DebrisCase{Material::MELON, nullptr}, DebrisCase{Material::CARD, nullptr},
                      DebrisCase{Material::CAN, nullptr}, DebrisCase{Material::JUICE, nullptr},
                      DebrisCase{Material::PIPE, "metal"}, DebrisCase{Material::WINDOW, nullptr},
                      DebrisCase{Material::BARREL, "metal"},
                      DebrisCase{Material::LIGHTMETAL, "metal"},
                      DebrisCase{Material::DUMMY, "plastic"}));

TEST_F(Debris, ImpactWithoutPositionShedsNothing) {
  // A zero vector stands for "no position", so an impact exactly at the origin sheds nothing
  // either. The tests that expect debris from a raised event keep away from that point.
  ObjectProperties::onMaterialCollisionE.Raise(Material::ROCK, 0.3f, Vec3::Zero());
  EXPECT_TRUE(Copies().empty());
}

TEST_F(Debris, MissingTemplateIsSkipped) {
  // The other five templates are still set, so an empty result also shows that none of them stands
  // in for the missing one.
  controller->_glassDebris = nullptr;
  ObjectProperties::onMaterialCollisionE.Raise(Material::GLASS, 1.0f, {1, 1, 1});
  EXPECT_TRUE(Copies().empty());
}

TEST_F(Debris, ListensOnlyWhileEnabled) {
  controller->SetEnabled(false);
  ObjectProperties::onMaterialCollisionE.Raise(Material::ROCK, 1.0f, {1, 1, 1});
  EXPECT_TRUE(Copies().empty());
  controller->SetEnabled(true);
  ObjectProperties::onMaterialCollisionE.Raise(Material::ROCK, 1.0f, {1, 1, 1});
  // Exactly one copy: the impact raised while disabled was not kept for later, and enabling again
  // did not subscribe twice.
  EXPECT_EQ(Copies().size(), 1u);
  world->Destroy(controllerObject);
  // Destruction is given a step to take effect before the listeners are counted.
  world.Step(1);
  EXPECT_EQ(ObjectProperties::onMaterialCollisionE.ListenerCount(), 1u);  // the recorder
}

TEST_F(Debris, HardCollisionBetweenTwoMaterialsShedsBothDebris) {
  const Material wood = Material::WOOD, metal = Material::METAL;
  SceneObject* plank = MakeBox("Plank", {0, 0, 0}, &wood);
  MakeBox("Safe", {1.3f, 0, 0}, &metal, 0);
  plank->GetComponent<engine::RigidBody>()->SetVelocity({60, 0, 0});
  world.Step(5);
  std::vector<std::string> names;
  for (SceneObject* o : Copies())
    names.push_back(o->GetName());
  // Sorted so the comparison does not rest on the order in which the scene lists its objects. Two
  // names in all means each side shed once.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"metal (Copy)", "wood (Copy)"}));
}

TEST_F(Debris, LightKnockOnlySounds) {
  const Material rock = Material::ROCK;
  SceneObject* a = MakeBox("A", {0, 0, 0}, &rock);
  MakeBox("Plain", {1.3f, 0, 0}, nullptr, 0);
  // A third of the speed in the test above, from the same distance: the event still goes out, but
  // carries no position, and that is what holds the debris back.
  a->GetComponent<engine::RigidBody>()->SetVelocity({20, 0, 0});
  world.Step(5);
  // Only A has a material, so the knock makes one event, not two.
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].position, Vec3::Zero());
  EXPECT_TRUE(Copies().empty());
}

// ---- The shipped effects ----------------------------------------------------------------

class ShippedEffect : public DestructionTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(ShippedEffect, PlaysAndEndsByItself) {
  auto loaded = world.SpawnTemplate(GetParam());
  ASSERT_TRUE(loaded) << loaded.error;
  // Held as a Ref because the object goes during the simulation below; the Ref then tests false,
  // where a raw pointer would dangle.
  const engine::Ref<SceneObject> effect = loaded.value;
  auto* ps = effect->GetComponent<engine::ParticleSystem>();
  ASSERT_NE(ps, nullptr);
  world.Step(2);
  EXPECT_GT(ps->ParticleCount(), 0);
  // Twelve seconds is an upper bound for the effects listed below, and nothing here destroys them.
  // A new effect that lasts longer would fail.
  world.Simulate(12.0);
  EXPECT_FALSE(effect) << "a debris or burning effect must remove itself";
}

INSTANTIATE_TEST_SUITE_P(Effects, ShippedEffect,
                         ::testing::Values("Effects/RockDebris", "Effects/WoodDebris",
                                           "Effects/GlassDebris", "Effects/MetalDebris",
                                           "Effects/PlasticDebris", "Effects/WallDebris",
                                           "Effects/WoodSplinters", "Effects/Burning"));

TEST_F(DestructionTest, ShippedImpactEffectsWireEveryDebrisTemplate) {
  auto loaded = world.SpawnTemplate("Effects/ImpactEffects");
  ASSERT_TRUE(loaded) << loaded.error;
  auto* debris = loaded.value->GetComponent<DebrisController>();
  ASSERT_NE(debris, nullptr);
  // Walks the enum itself, so a newly added material is expected to shed debris unless it is named
  // among the exceptions.
  for (Material m : engine::EnumNames<Material>::kValues) {
    const bool sheds = debris->DebrisFor(m) != nullptr;
    const bool none = m == Material::CEREAL || m == Material::TROLLEY || m == Material::MELON ||
                      m == Material::CARD || m == Material::CAN || m == Material::JUICE ||
                      m == Material::WINDOW;
    EXPECT_EQ(sheds, !none) << static_cast<int>(m);
  }
}


// ---- Pooling: the shipped effects played again and again ---------------------------------

class PooledDebris : public DestructionTest {
 protected:
  void SetUp() override {
    auto loaded = world.SpawnTemplate("Effects/ImpactEffects");
    ASSERT_TRUE(loaded) << loaded.error;
    controller = loaded.value->GetComponent<DebrisController>();
    ASSERT_NE(controller, nullptr);
    world.Step(1);  // Start makes the copies
  }
  // Counts through the controller's children, where the copies stay whether on or off. The name
  // test leaves out children that are not copies, and the bool adds 0 or 1.
  int Playing() {
    int n = 0;
    for (engine::Transform* t : controller->GetTransform().Children()) {
      const engine::SceneObject& o = t->GetSceneObject();
      n += o.IsActiveSelf() && o.GetName().find("(Copy)") != std::string::npos;
    }
    return n;
  }
  DebrisController* controller = nullptr;
};

TEST_F(PooledDebris, CopiesAreReadyAtTheStartAndPlayedAgainInsteadOfMade) {
  EXPECT_EQ(controller->PooledCopies(Material::ROCK), DebrisController::kReadyPerMaterial);
  EXPECT_EQ(Playing(), 0) << "ready copies wait switched off";
  ObjectProperties::onMaterialCollisionE.Raise(Material::ROCK, 1.0f, {1, 2, 3});
  ASSERT_EQ(Playing(), 1);
  world.Step(2);
  // Once its effect has ended, the copy switches itself off rather than going.
  world.Simulate(6.0);
  EXPECT_EQ(Playing(), 0);
  EXPECT_EQ(controller->PooledCopies(Material::ROCK), DebrisController::kReadyPerMaterial);
  ObjectProperties::onMaterialCollisionE.Raise(Material::ROCK, 1.0f, {-1, 2, 3});
  EXPECT_EQ(Playing(), 1);
  // Unchanged while one copy plays: PooledCopies counts playing and waiting copies alike, and the
  // second impact reused one instead of adding to them.
  EXPECT_EQ(controller->PooledCopies(Material::ROCK), DebrisController::kReadyPerMaterial);
}

TEST_F(PooledDebris, ABurstBeyondTheLimitRestartsTheOldestAtTheNewImpact) {
  const size_t most = DebrisController::kMostPerMaterial;
  // No step runs between the impacts, so no copy can finish and the five beyond the limit must
  // take over copies already playing. The x runs from 1 to most + 5, a different place for each
  // impact.
  for (size_t i = 0; i < most + 5; ++i)
    ObjectProperties::onMaterialCollisionE.Raise(Material::WALL, 1.0f,
                                                 {static_cast<float>(i) + 1, 1, 1});
  EXPECT_EQ(controller->PooledCopies(Material::WALL), most);
  EXPECT_EQ(Playing(), static_cast<int>(most));
  // The last impact plays where it was.
  bool atLast = false;
  // Since no two impacts share a place, a copy at x = most + 5 can only be the one playing the
  // last impact.
  for (engine::Transform* t : controller->GetTransform().Children())
    atLast = atLast || t->GetPosition() == Vec3{static_cast<float>(most + 5), 1, 1};
  EXPECT_TRUE(atLast);
}

TEST_F(PooledDebris, ARoomResetSwitchesEveryCopyOff) {
  for (Material m : {Material::ROCK, Material::WOOD, Material::GLASS})
    ObjectProperties::onMaterialCollisionE.Raise(m, 1.0f, {1, 1, 1});
  // Three different materials, so three separate sets of copies have one playing when the reset
  // comes.
  ASSERT_EQ(Playing(), 3);
  RoomController::onResetRoomE.Raise();
  // Checked without a step: the copies are off as soon as the reset event has been raised.
  EXPECT_EQ(Playing(), 0);
}

TEST_F(PooledDebris, APlayedCopyShowsParticlesAtTheImpact) {
  ObjectProperties::onMaterialCollisionE.Raise(Material::METAL, 1.0f, {2, 3, 4});
  world.Step(2);
  engine::ParticleSystem* shown = nullptr;
  // One impact was raised, so at most one copy is on; the loop has no need to stop at the first
  // match.
  for (engine::Transform* t : controller->GetTransform().Children())
    if (t->GetSceneObject().IsActiveSelf())
      shown = t->GetSceneObject().GetComponent<engine::ParticleSystem>();
  ASSERT_NE(shown, nullptr);
  EXPECT_GT(shown->ParticleCount(), 0);
  // The margin of 1 leaves room for particles that have moved during the two steps.
  EXPECT_LT(Vec3::Distance(shown->Particles()[0].position, {2, 3, 4}), 1.0f);
}

TEST_F(PooledDebris, ImpactsAllocateNothingOnceTheCopiesHavePlayed) {
  // Alternates 20 impacts on rock with 20 on wall. Both runs are the same, so whatever the first
  // had to grow is large enough for the second.
  const auto burst = [] {
    for (int i = 0; i < 40; ++i)
      ObjectProperties::onMaterialCollisionE.Raise(i % 2 ? Material::WALL : Material::ROCK, 1.0f,
                                                   {static_cast<float>(i % 7) + 1, 1, 1});
  };
  burst();
  world.Step(3);
  // Room for 100 more covers the 40 impacts of the second burst. It comes before the counter so
  // that neither this growth nor a later one in the record is counted.
  events.reserve(events.size() + 100);  // the fixture's own record of the impacts
  engine::testing::AllocationCounter allocations;
  burst();
  // Inside the counted stretch on purpose: playing the effects must not allocate, just as starting
  // them must not.
  world.Step(3);
  EXPECT_EQ(allocations.Count(), 0u);
}

}  // namespace
}  // namespace Brakkon::test
