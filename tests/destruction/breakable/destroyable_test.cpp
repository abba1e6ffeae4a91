// Destroyables: hit points, the hit effect where a hit lands, the death effect and the
// object's removal, once.

#include "destruction/destroyable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/math/quat.h"
#include "engine/render/particle_system.h"
#include "tests/destruction/breakable/breakable_fixture.h"

namespace Brakkon::test {
namespace {

using engine::SceneObject;
using engine::Vec3;

// Spawns a vase with a hit effect and a death effect, damages it by direct calls to ApplyDamage,
// and checks hit points, effect copies and removal. The effects are found again by searching the
// scene's roots for the templates' names. The vase starts in the first step and its death effect
// is prepared in the second, so the number of steps before the damage decides whether a prepared
// copy exists. Removal is queued at death and carried out by the next step.
class DestroyableTest : public BreakableTest {
 protected:
  DestroyableTest() {
    hitEffect = world->CreateTemplate("Hit Puff");
    deathEffect = world->CreateTemplate("Death Burst");
  }
  // The 45 degree turn tells the two effects apart: a death effect takes the vase's rotation, a
  // hit effect has none. The effects are assigned before the caller's first step, so they are in
  // place when the component starts.
  Destroyable* MakeVase(Vec3 where) {
    SceneObject* o = world.Spawn("Vase");
    o->SetLayer(Destroyable::destroyableObjectLayer);
    o->GetTransform().SetPositionAndRotation(where, engine::Quat::Euler(0, 45, 0));
    o->AddComponent<engine::BoxCollider>();
    auto* d = o->AddComponent<Destroyable>();
    d->particles = hitEffect;
    d->deathParticles = deathEffect;
    return d;
  }
  /// Live copies of an effect template among the scene's roots.
  std::vector<SceneObject*> Copies(const SceneObject* effect) {
    // Matches by name prefix, so a suffix on a copy's name does no harm. Switched-off roots count
    // too, since the active state is not looked at; objects queued for removal do not.
    std::vector<SceneObject*> out;
    for (SceneObject* o : world->GetScenes().GetActiveScene().RootObjects())
      if (o->GetName().rfind(effect->GetName(), 0) == 0 && !o->IsDestroyQueued()) out.push_back(o);
    return out;
  }

  SceneObject* hitEffect = nullptr;
  SceneObject* deathEffect = nullptr;
};

// A vase starts with 50 hit points. A hit that leaves some makes a hit effect; the one that brings
// them to zero or below makes the death effect instead. So {20, 40} goes 50, 30, -10, with one hit
// effect and one death.
struct DamageCase {
  const char* name;
  std::vector<float> hits;
  float hpAfter;
  int hitEffects;
  bool destroyed;
};

class DamageTest : public DestroyableTest, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamageTest, HitsTakeHitPointsUntilTheObjectGoesInABurst) {
  const DamageCase& k = GetParam();
  Destroyable* vase = MakeVase({1, 0, 2});
  // The reference turns false once the object is gone, which the raw vase pointer cannot show.
  engine::Ref<SceneObject> object = &vase->GetSceneObject();
  // One step starts the vase but is too early for the prepared death effect, so deaths here also
  // cover an object that dies before its copy is made.
  world.Step();
  const Vec3 hitAt{1, 0.4f, 1.5f};
  // The hits land with no step between them, so a dead vase still exists for the later ones. With
  // {60, 10, 10} the first leaves -10 and the others must change nothing.
  for (float hit : k.hits)
    vase->ApplyDamage(hitAt, hit);
  EXPECT_FLOAT_EQ(vase->hp, k.hpAfter);
  const std::vector<SceneObject*> hits = Copies(hitEffect);
  ASSERT_EQ(static_cast<int>(hits.size()), k.hitEffects);
  for (SceneObject* h : hits) {
    EXPECT_EQ(h->GetTransform().GetPosition(), hitAt);
    EXPECT_LT(engine::Quat::Angle(h->GetTransform().GetRotation(), engine::Quat::Identity()), 1e-3f)
        << "no rotation";
    EXPECT_EQ(h->GetTransform().GetParent(), nullptr) << "not parented";
  }
  const std::vector<SceneObject*> deaths = Copies(deathEffect);
  // Stops the test on a wrong count, because deaths[0] is read below.
  ASSERT_EQ(deaths.size(), k.destroyed ? 1u : 0u);
  if (k.destroyed) {
    EXPECT_EQ(deaths[0]->GetTransform().GetPosition(), (Vec3{1, 0, 2}));
    EXPECT_LT(
        engine::Quat::Angle(deaths[0]->GetTransform().GetRotation(), engine::Quat::Euler(0, 45, 0)),
        0.01f);
  }
  // Carries out the queued removal. The vase pointer must not be used after this when the case
  // destroys it.
  world.Step();
  EXPECT_EQ(static_cast<bool>(object), !k.destroyed);
  EXPECT_EQ(Events("destroyable_destroyed").size(), k.destroyed ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    HitPoints, DamageTest,
    ::testing::Values(DamageCase{"one_light_hit", {20}, 30, 1, false},
                      DamageCase{"worn_then_finished", {20, 40}, -10, 1, true},
                      DamageCase{"exactly_zero", {50}, 0, 0, true},
                      DamageCase{"one_big_hit", {80}, -30, 0, true},
                      DamageCase{"hits_after_the_last_in_its_frame", {60, 10, 10}, -10, 0, true}),
    [](const ::testing::TestParamInfo<DamageCase>& p) { return std::string(p.param.name); });

TEST_F(DestroyableTest, MissingEffectsAreSkipped) {
  Destroyable* vase = MakeVase({0, 0, 0});
  vase->particles = nullptr;
  vase->deathParticles = nullptr;
  engine::Ref<SceneObject> object = &vase->GetSceneObject();
  world.Step();
  // 50 - 10 leaves 40, which takes the hit path; the 100 that follows takes the death path. Both
  // meet a null effect.
  vase->ApplyDamage({}, 10);
  vase->ApplyDamage({}, 100);
  world.Step();
  EXPECT_FALSE(object);
}

// The death effect's copy is made, switched off, in the frame after the object starts, with
// its particle room; the death switches that copy on where the object was, and it goes away
// by itself once its particles are done.
TEST_F(DestroyableTest, TheDeathEffectIsMadeAheadAndPlaysWhereTheObjectDies) {
  // The particle system goes on the template before the vase exists, so that the copy made ahead
  // carries it.
  auto* burst = deathEffect->AddComponent<engine::ParticleSystem>();
  burst->loop = false;
  // With no steady rate, the burst at time 0 is the sole source. A 0.1 s duration and 0.2 s
  // lifetime end well within the 1 s simulated below.
  burst->duration = 0.1f;
  burst->rateOverTime = 0;
  burst->bursts = {engine::ParticleBurst{0.0f, 12, 1, 0.01f}};
  burst->startLifetime = 0.2f;
  burst->maxParticles = 24;
  burst->stopAction = engine::ParticleStopAction::Destroy;
  Destroyable* vase = MakeVase({1, 0, 2});
  world.Step();
  EXPECT_EQ(vase->PreparedDeathEffect(), nullptr) << "not in the frame the object starts";
  world.Step();
  SceneObject* prepared = vase->PreparedDeathEffect();
  ASSERT_NE(prepared, nullptr);
  EXPECT_FALSE(prepared->IsActiveSelf());
  const auto* preparedBurst = prepared->GetComponent<engine::ParticleSystem>();
  ASSERT_NE(preparedBurst, nullptr);
  EXPECT_GE(preparedBurst->Particles().capacity(), 24u) << "its particle room made";
  // Taken while the copy is alive, to see later that it removed itself; prepared and preparedBurst
  // dangle from then on.
  const engine::Ref<SceneObject> effect(prepared);

  vase->ApplyDamage({1, 0.4f, 1.5f}, 100);
  const std::vector<SceneObject*> deaths = Copies(deathEffect);
  ASSERT_EQ(deaths.size(), 1u);
  EXPECT_EQ(deaths[0], prepared) << "the copy made ahead, no other";
  EXPECT_TRUE(prepared->IsActiveSelf());
  EXPECT_EQ(prepared->GetTransform().GetPosition(), (Vec3{1, 0, 2}));
  EXPECT_LT(
      engine::Quat::Angle(prepared->GetTransform().GetRotation(), engine::Quat::Euler(0, 45, 0)),
      0.01f);
  world.Step();
  EXPECT_GT(preparedBurst->ParticleCount(), 0) << "it plays";
  world.Simulate(1.0);
  EXPECT_FALSE(effect) << "done, it removes itself";
}

TEST_F(DestroyableTest, AnObjectTakenAwayWithoutDyingTakesItsUnusedDeathEffectAlong) {
  Destroyable* vase = MakeVase({0, 0, 0});
  world.Step(2);
  const engine::Ref<SceneObject> effect(vase->PreparedDeathEffect());
  // Without this the check below would pass even if no effect had ever been made.
  ASSERT_TRUE(effect);
  world->Destroy(vase->GetSceneObject());
  world.Step();
  EXPECT_FALSE(effect);
  EXPECT_TRUE(Copies(deathEffect).empty());
  EXPECT_TRUE(Events("destroyable_destroyed").empty());
}

}  // namespace
}  // namespace Brakkon::test
