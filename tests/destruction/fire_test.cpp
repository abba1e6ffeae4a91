// Fire: its particles ignite wood and nothing else, and the pooled effect goes back to its
// pool once its particles have stopped.

#include "destruction/fire.h"

#include <gtest/gtest.h>

#include "destruction_fixture.h"
#include "services/object_pool_manager.h"
#include "services/poolable.h"

namespace Brakkon::test {
namespace {

using engine::ParticleSystem;
using engine::SceneObject;
using engine::Vec3;

// Fires one burst of particles along +z at a target, or lets it burn out, and checks what the fire
// leaves behind. MakeFireTemplate builds the fire in code and stores its burning effect in
// `burning`; the tests instantiate that template, simulate past the particles' lifetime, and then
// read the target's ObjectProperties or the fire's own state. A copy taken from a pool must become
// inactive and available again, while one instantiated directly must be destroyed. The last test
// repeats the ignition with the shipped templates.
class FireTest : public DestructionTest {
 protected:
  /// A fire template: one burst of fast particles along +z that collide with the world.
  Fire* MakeFireTemplate(bool pooled) {
    SceneObject* t = world->CreateTemplate("Fire");
    auto* ps = t->AddComponent<ParticleSystem>();
    ps->loop = false;
    ps->duration = 0.2f;
    ps->rateOverTime = 0;
    ps->bursts = {engine::ParticleBurst{0.0f, 30, 1, 0.01f}};
    // At 20 m/s for 0.6 s a particle can travel 12 m, so a 1 m box centred at z = 4, whose near
    // face is at 3.5, is reached in under 0.2 s.
    ps->startLifetime = 0.6f;
    ps->startSpeed = 20.0f;
    ps->shape = engine::EmitterShape::Cone;
    ps->shapeAngle = 5.0f;
    ps->collisionEnabled = true;
    ps->lifetimeLoss = 1.0f;
    if (pooled) t->AddComponent<Poolable>()->initialPoolCapacity = 2;
    auto* fire = t->AddComponent<Fire>();
    burning = world->CreateTemplate("Burning");
    fire->_fireEffect = burning;
    return fire;
  }
  SceneObject* burning = nullptr;
};

struct BurnCase {
  Material material;
  // Checked against both the `ignited` flag and the presence of a fire effect, so the two must
  // agree.
  bool burns;
};

class FireOnMaterial : public FireTest, public ::testing::WithParamInterface<BurnCase> {};

TEST_P(FireOnMaterial, OnlyWoodCatchesFire) {
  Fire* fireTemplate = MakeFireTemplate(false);
  const Material m = GetParam().material;
  // Mass 0 makes MakeBox skip the rigid body, so the target is a collider with a material and
  // nothing pushes it out of the particles' path.
  SceneObject* target = MakeBox("Target", {0, 0, 4}, &m, 0);
  world->Instantiate(fireTemplate->GetSceneObject());
  world.Simulate(1.0);
  auto* p = target->GetComponent<ObjectProperties>();
  EXPECT_EQ(p->ignited, GetParam().burns);
  EXPECT_EQ(static_cast<bool>(p->fireEffect), GetParam().burns);
  if (GetParam().burns) {
    EXPECT_EQ(p->fireEffect->GetName(), "Burning (Copy)");
  }
}

INSTANTIATE_TEST_SUITE_P(Materials, FireOnMaterial,
                         ::testing::Values(BurnCase{Material::WOOD, true},
                                           BurnCase{Material::WOODFLOOR, false},
                                           BurnCase{Material::METAL, false},
                                           BurnCase{Material::CARD, false},
                                           BurnCase{Material::ROCK, false}));

TEST_F(FireTest, ManyParticleHitsMakeOneBurningEffect) {
  Fire* fireTemplate = MakeFireTemplate(false);
  const Material wood = Material::WOOD;
  MakeBox("Log", {0, 0, 4}, &wood, 0);
  world->Instantiate(fireTemplate->GetSceneObject());
  // The second fire doubles the burst to 60 particles from two separate emitters, so the single
  // effect has to be enforced on the target and not inside one fire.
  world->Instantiate(fireTemplate->GetSceneObject());
  world.Simulate(1.0);
  int burningCopies = 0;
  std::vector<engine::Transform*> all;
  world->FindObjectsOfType(all, true);
  // The template is named plain "Burning", so an exact match on the copy's name leaves it out of
  // the count.
  for (engine::Transform* t : all)
    burningCopies += t->GetSceneObject().GetName() == "Burning (Copy)";
  EXPECT_EQ(burningCopies, 1);
}

TEST_F(FireTest, PooledFireReturnsItselfWhenItsParticlesStop) {
  Fire* fireTemplate = MakeFireTemplate(true);
  SceneObject* managerObject = world.Spawn("Pools");
  auto* manager = managerObject->AddComponent<ObjectPoolManager>();
  world.Step(1);
  auto* poolableTemplate = fireTemplate->GetComponent<Poolable>();
  Poolable* copy = manager->GetPoolable(*poolableTemplate);
  ASSERT_NE(copy, nullptr);
  auto* fire = copy->GetComponent<Fire>();
  ASSERT_NE(fire, nullptr);
  EXPECT_EQ(fire->ps.Get(), copy->GetComponent<ParticleSystem>());
  EXPECT_EQ(fire->pool.Get(), copy);
  // Two steps are 0.04 s, well inside the 0.6 s particle lifetime, so a fire returned here would
  // have been cut short.
  world.Step(2);
  EXPECT_TRUE(copy->GetSceneObject().IsActiveSelf()) << "still burning";
  world.Simulate(1.5);
  EXPECT_FALSE(copy->GetSceneObject().IsActiveSelf());
  const auto& available = manager->FindPool(*poolableTemplate)->GetAvailable();
  EXPECT_NE(std::find(available.begin(), available.end(), engine::Ref<Poolable>(copy)),
            available.end());
  // Taken again, it plays again and returns again.
  Poolable* again = manager->GetPoolable(*poolableTemplate);
  // The template asks for an initial capacity of 2, so getting this same copy back also relies on
  // the order in which the pool hands out its instances.
  EXPECT_EQ(again, copy);
  world.Step(2);
  EXPECT_GT(copy->GetComponent<ParticleSystem>()->ParticleCount(), 0);
  world.Simulate(1.5);
  EXPECT_FALSE(copy->GetSceneObject().IsActiveSelf());
}

TEST_F(FireTest, FireOutsideAnyPoolIsDestroyedWhenFinished) {
  Fire* fireTemplate = MakeFireTemplate(false);
  // A Ref tests false once its object is destroyed; a raw pointer kept across the simulation would
  // dangle.
  const engine::Ref<SceneObject> copy = world->Instantiate(fireTemplate->GetSceneObject());
  world.Simulate(1.5);
  EXPECT_FALSE(copy);
}

TEST_F(FireTest, ShippedFireIgnitesWoodWithTheShippedBurningEffect) {
  auto loaded = world.SpawnTemplate("Effects/Fire");
  ASSERT_TRUE(loaded) << loaded.error;
  auto* fire = loaded.value->GetComponent<Fire>();
  ASSERT_NE(fire, nullptr);
  ASSERT_TRUE(fire->_fireEffect);
  EXPECT_EQ(fire->_fireEffect->GetName(), "Burning");
  // A Poolable is present here although no pool manager handed the object out, so having one is
  // not enough to keep the finished fire alive.
  EXPECT_TRUE(fire->pool);
  EXPECT_TRUE(fire->ps);
  // A crate right next to the fire burns.
  auto crate = world.SpawnTemplate("Props/Materials/WoodCrate");
  ASSERT_TRUE(crate) << crate.error;
  crate.value->GetTransform().SetPosition({0, 0, 0.9f});
  world.Step(1);
  // The position is set again after the first step, so the crate starts the long run exactly 0.9 m
  // from the origin whatever that step did to it.
  crate.value->GetTransform().SetPosition({0, 0, 0.9f});
  const engine::Ref<SceneObject> fireObject = loaded.value;
  world.Simulate(3.0);
  EXPECT_TRUE(crate.value->GetComponent<ObjectProperties>()->ignited);
  EXPECT_FALSE(fireObject) << "a finished fire outside a pool removes itself";
}

}  // namespace
}  // namespace Brakkon::test
