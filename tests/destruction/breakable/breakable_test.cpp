// Breakables: the resistance under impacts and blasts, the swap to the broken version, the
// pieces thrown by the blast that reached the object, explosive chains, panes that hand
// over to their fracture, light fittings going dark, and breaking only once.

#include "destruction/breakable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "destruction/breakable_surface.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/math/quat.h"
#include "engine/physics/collision.h"
#include "engine/render/material.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/shader.h"
#include "tests/destruction/breakable/breakable_fixture.h"

namespace Brakkon::test {
namespace {

using engine::SceneObject;
using engine::Vec3;

/// Records, when its object goes inactive, whether another object still stood.
class Probe : public engine::Component {
  BRAKKON_COMPONENT(Probe)

 public:
  // A reference, so a watched object that has been destroyed, or was never set, counts as not
  // standing.
  engine::Ref<SceneObject> watched;
  // Points at a variable of the test, which must still exist when the object goes inactive. Null
  // records nothing.
  bool* result = nullptr;
  void OnDisable() override {
    if (result) *result = watched && watched->IsActiveSelf();
  }
};

struct ImpactCase {
  // Becomes part of the generated test's name, so it must be unique within the table and hold only
  // letters, digits and underscores. The other case tables follow the same rule.
  const char* name;
  float resistance;
  // Runs parallel to resistanceAfter: entry i there is the resistance left after impact i, so both
  // lists need the same length.
  std::vector<float> impacts;
  std::vector<float> resistanceAfter;  // after each impact; 0 once broken
  bool broken;
};

class ImpactRuleTest : public BreakableTest, public ::testing::WithParamInterface<ImpactCase> {};

TEST_P(ImpactRuleTest, ImpactsOfTenOrMoreBreakOrWearTheResistance) {
  const ImpactCase& k = GetParam();
  // The same rule three ways: the impact call, the collision of the object itself, and the
  // wear check alone (which never breaks).
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way == 0 ? "Break(force)" : way == 1 ? "collision" : "CheckForce");
    // The three boxes stand at x = 0, 10 and 20, too far apart to touch, and each starts with the
    // full resistance.
    Breakable* b = MakeBreakable("Box " + std::to_string(way), {10.0f * way, 0, 0},
                                 {.resistance = k.resistance});
    world.Step();
    for (size_t i = 0; i < k.impacts.size(); ++i) {
      if (way == 0) {
        b->Break(k.impacts[i]);
      } else if (way == 1) {
        engine::Collision hit;
        // The impact is given as the closing speed. It points along -z, so the result must come
        // from the length of the velocity and not from its sign.
        hit.relativeVelocity = {0, 0, -k.impacts[i]};
        b->OnCollisionEnter(hit);
      } else {
        const bool strongEnough = b->CheckForce(k.impacts[i]);
        // Only the last impact of a breaking case may report true. For wears_then_breaks the
        // answers are false, false, true.
        EXPECT_EQ(strongEnough, k.broken && i + 1 == k.impacts.size()) << i;
      }
      EXPECT_FLOAT_EQ(b->_breakforce, k.resistanceAfter[i]) << i;
    }
    // CheckForce brings the resistance down to 0 like the other two ways, but the object stays
    // whole and active.
    EXPECT_EQ(b->broken, k.broken && way != 2);
    EXPECT_EQ(b->GetSceneObject().IsActiveSelf(), !(k.broken && way != 2));
  }
}

// An impact above the resistance breaks; otherwise half of it is taken off. With 30 and impacts of
// 20: 30 - 10 = 20, then 20 is not above 20 so 10 is left, then 20 > 10 breaks. 9.9 is ignored
// although it exceeds 3, because it is under ten. Not-a-number must leave the resistance alone,
// since subtracting it would spoil the value for good.
INSTANTIATE_TEST_SUITE_P(
    Resistance, ImpactRuleTest,
    ::testing::Values(ImpactCase{"below_ten", 3, {9.9f}, {3}, false},
                      ImpactCase{"ten", 3, {10}, {0}, true},
                      ImpactCase{"wears_then_breaks", 30, {20, 20, 20}, {20, 10, 0}, true},
                      ImpactCase{"equal_is_not_above", 20, {20}, {10}, false},
                      ImpactCase{"not_a_number", 3, {std::nanf("")}, {3}, false}),
    [](const ::testing::TestParamInfo<ImpactCase>& p) { return std::string(p.param.name); });

struct BlastCase {
  const char* name;
  float distance;
  float resistance;
  float resistanceAfter;
  bool broken;
};

class BlastRuleTest : public BreakableTest, public ::testing::WithParamInterface<BlastCase> {};

TEST_P(BlastRuleTest, ABlastFallsOffWithDistanceAndIsAlwaysRecorded) {
  const BlastCase& k = GetParam();
  Breakable* b = MakeBreakable("Box", {0, 0, 0}, {.resistance = k.resistance});
  world.Step();
  const Vec3 centre{-k.distance, 0, 0};
  b->Break(100, 10, centre);
  EXPECT_FLOAT_EQ(b->_breakforce, k.resistanceAfter);
  EXPECT_EQ(b->broken, k.broken);
  // The record holds the blast as it was given, not the force left after the falloff, and it is
  // kept even when the blast has no effect.
  EXPECT_FLOAT_EQ(b->breakForce, 100);
  EXPECT_FLOAT_EQ(b->breakDist, 10);
  EXPECT_EQ(b->breakPos, centre);
}

// The force that arrives is 100 * (1 - distance / 10). At 5 that is 50, which breaks a resistance
// of 3 and takes 25 off 60. At 9.5 it is 5, under the minimum of ten. At 12 the formula would give
// -20, which must not add to the resistance.
INSTANTIATE_TEST_SUITE_P(
    Falloff, BlastRuleTest,
    ::testing::Values(BlastCase{"half_way_gives_50_and_breaks", 5, 3, 0, true},
                      BlastCase{"half_way_gives_50_and_wears", 5, 60, 35, false},
                      BlastCase{"at_9_5_gives_5_no_effect", 9.5f, 3, 3, false},
                      BlastCase{"beyond_the_radius_no_effect", 12, 3, 3, false}),
    [](const ::testing::TestParamInfo<BlastCase>& p) { return std::string(p.param.name); });

TEST_F(BreakableTest, PiecesOfALaterImpactAreThrownByTheRecordedBlast) {
  // Two equal breakables; one was reached by a blast from -x that did not break it.
  Breakable* blasted = MakeBreakable("Blasted", {0, 0, 0}, {.resistance = 60});
  Breakable* plain = MakeBreakable("Plain", {0, 10, 0}, {.resistance = 60});
  world.Step();
  // At distance 5 of 10 the blast arrives as 50 and wears the resistance from 60 to 35. The later
  // 70 then breaks both boxes, the worn one and the one still at 60.
  blasted->Break(100, 10, {-5, 0, 0});
  ASSERT_FALSE(blasted->broken);
  blasted->Break(70);
  plain->Break(70);
  ASSERT_TRUE(blasted->broken && plain->broken);
  std::vector<float> distances;
  // Measured after the swap but before the step, while the pieces still lie where the blast force
  // is worked out. With two pieces they are at x = -0.25 and 0.25, so the distances are 4.75 and
  // 5.25.
  for (const engine::Ref<engine::RigidBody>& piece : blasted->BrokenBodies())
    distances.push_back(Vec3::Distance(piece->GetPosition(), {-5, 0, 0}));
  world.Step(2);
  // With a 0.02 s step and a mass of 1, the nearer piece should reach 100 * (1 - 0.475) * 0.02 =
  // 1.05 m/s and the farther one 0.95.
  const float dt = world->GetClock().FixedDeltaTime();
  ASSERT_EQ(distances.size(), 2u);
  for (size_t i = 0; i < distances.size(); ++i) {
    engine::RigidBody* piece = blasted->BrokenBodies()[i].Get();
    ASSERT_NE(piece, nullptr);
    // Force mode over one step: F (1 - d / r) dt / m, away from the stored centre.
    EXPECT_NEAR(piece->GetVelocity().x, 100 * (1 - distances[i] / 10) * dt, 0.02f);
  }
  for (const engine::Ref<engine::RigidBody>& piece : plain->BrokenBodies()) {
    ASSERT_TRUE(piece);
    EXPECT_LT(piece->GetVelocity().Length(), 1e-3f) << "a plain impact throws nothing";
  }
}

TEST_F(BreakableTest, BreakingSwapsToTheBrokenVersionAtTheObjectsPlacement) {
  Breakable* b = MakeBreakable("Table", {1, 2, 3}, {.pieces = 3});
  engine::Transform& t = b->GetTransform();
  t.SetRotation(engine::Quat::Euler(0, 30, 0));
  world.Step();
  auto* body = b->GetComponent<engine::RigidBody>();
  // The pieces are expected to inherit this velocity at the break, so the object has to be moving
  // beforehand.
  body->SetVelocity({3, 0, 0});
  world.Step();
  // Taken after the step has moved the object. The broken version must appear here and not where
  // the object was spawned.
  const Vec3 where = t.GetPosition();
  const engine::Quat turned = t.GetRotation();
  // The bodies of the pieces are already known before the break, while the broken version is still
  // inactive.
  ASSERT_EQ(b->BrokenBodies().size(), 3u);
  SceneObject* pieces = b->_brokenVersion.Get();
  ASSERT_NE(pieces, nullptr);
  EXPECT_FALSE(pieces->IsActiveInHierarchy());

  b->Break(50);
  EXPECT_FALSE(b->GetSceneObject().IsActiveSelf()) << "the intact object is gone";
  EXPECT_TRUE(pieces->IsActiveInHierarchy()) << "the broken version is out and live";
  EXPECT_LT(Vec3::Distance(pieces->GetTransform().GetPosition(), where), 1e-4f);
  EXPECT_LT(engine::Quat::Angle(pieces->GetTransform().GetRotation(), turned), 0.01f);
  // Each piece lies where it lay inside the intact object, turned with it.
  const Vec3 firstPiece = pieces->GetTransform().GetChild(0)->GetPosition();
  // With three pieces the fixture puts the first at (0 - 1) * 0.5 = -0.5 along the object's own x
  // axis. Turning that offset by 30 degrees shows that the rotation carries over to the pieces.
  EXPECT_LT(Vec3::Distance(firstPiece, where + turned * Vec3{-0.5f, 0, 0}), 1e-4f);
  for (const engine::Ref<engine::RigidBody>& piece : b->BrokenBodies())
    EXPECT_LT(Vec3::Distance(piece->GetVelocity(), {3, 0, 0}), 1e-3f) << "carries on moving";
  world.Step(5);
  for (const engine::Ref<engine::RigidBody>& piece : b->BrokenBodies())
    EXPECT_GT(piece->GetPosition().x, where.x - 0.75f + 0.2f) << "moving on in +x";

  const std::vector<std::string> broken = Events("breakable_broken");
  ASSERT_EQ(broken.size(), 1u);
  EXPECT_NE(broken[0].find("\"name\":\"Table\""), std::string::npos);
  EXPECT_NE(broken[0].find("\"explosive\":false"), std::string::npos);
}

TEST_F(BreakableTest, RepeatedBreaksAreIgnored) {
  Breakable* b = MakeBreakable("Chair", {0, 0, 0}, {});
  world.Step();
  b->Break(20);
  ASSERT_TRUE(b->broken);
  b->Break(1000);
  // This blast would arrive as 100 * (1 - 1 / 5) = 80, strong enough by itself, so only the broken
  // state can be what stops it.
  b->Break(100, 5, {1, 0, 0});
  b->Break();
  EXPECT_FLOAT_EQ(b->breakForce, 0) << "a blast after the break is not even recorded";
  EXPECT_EQ(Events("breakable_broken").size(), 1u);
}

TEST_F(BreakableTest, AnExplosiveChainResolvesAtOnceDepthFirstAndEachOnce) {
  // A reaches B and C; only B reaches D. Depth first, D goes off inside B's blast, while B
  // still stands (its own pieces appear only after its blast).
  Options barrel{.explosive = true, .force = 1500, .range = 3};
  Breakable* a = MakeBreakable("A", {0, 0, 0}, barrel);
  // Neighbours 2 m apart get 1500 * (1 - 2 / 3) = 500 against a resistance of 3. D's near face is
  // 3.5 m from A, outside the range of 3, so it can only go off through B. C is likewise out of
  // B's reach.
  Breakable* b = MakeBreakable("B", {2, 0, 0}, barrel);
  Breakable* c = MakeBreakable("C", {-2, 0, 0}, barrel);
  Breakable* d = MakeBreakable("D", {4, 0, 0}, barrel);
  world.Step();
  bool bStoodWhenDWent = false;
  auto* probe = d->GetSceneObject().AddComponent<Probe>();
  // D goes inactive once its own blast is done. Under depth-first order B is still in the middle
  // of its blast then and has not been swapped out.
  probe->watched = &b->GetSceneObject();
  probe->result = &bStoodWhenDWent;

  const uint64_t frame = engine::Time::FrameCount();
  a->Break(100);
  for (Breakable* x : {a, b, c, d})
    EXPECT_TRUE(x->broken) << x->GetSceneObject().GetName() << " broke inside the first call";
  EXPECT_TRUE(bStoodWhenDWent) << "depth first";
  EXPECT_EQ(engine::Time::FrameCount(), frame);
  std::vector<std::string> order = BrokenOrder();
  ASSERT_EQ(order.size(), 4u) << "each once";
  EXPECT_EQ(order[0], "A");
  // A's blast may meet B or C first, so both A B D C and A C B D are valid. Only D directly after
  // B is required.
  const auto bAt = std::find(order.begin(), order.end(), "B") - order.begin();
  // Covers both a missing B, where the search gives 4, and a B in last place, before the next
  // entry is read.
  ASSERT_LT(bAt + 1, 4);
  EXPECT_EQ(order[static_cast<size_t>(bAt) + 1], "D") << "B's neighbour before A's next";
  EXPECT_EQ(shaker->ShakeCount(), 4) << "one explosion each";
  // The shake grows with the explosive force: 1500 / 400 = 3.75.
  EXPECT_FLOAT_EQ(shaker->Shakes()[0].Magnitude(), 1500.0f / 400.0f);

  world.Step(3);
  EXPECT_EQ(Events("breakable_broken").size(), 4u) << "nothing goes off again later";
  for (const std::string& line : Events("breakable_broken"))
    EXPECT_NE(line.find("\"explosive\":true"), std::string::npos);
}

struct PushCase {
  const char* name;
  // 0 builds the barrel without a broken version, the one difference between the two cases.
  int pieces;
  bool pushed;
};

class ExplosivePushTest : public BreakableTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(ExplosivePushTest, PlainBodiesArePushedOnlyWithABrokenVersion) {
  Breakable* barrel =
      MakeBreakable("Barrel", {0, 0, 0},
                    {.explosive = true, .force = 1500, .range = 4, .pieces = GetParam().pieces});
  Breakable* chair = MakeBreakable("Chair", {0, 0, 2}, {});
  // As far from the barrel as the chair, 2 m of a range of 4, so distance cannot explain why one
  // is affected and the other is not.
  engine::RigidBody* box = LooseBox("Box", {2, 0, 0});
  world.Step();
  barrel->Break(20);
  EXPECT_TRUE(chair->broken) << "breakables in range break either way";
  // The push turns into velocity only when physics steps, unlike the chair's break, which has
  // already happened inside the call.
  world.Step(2);
  if (GetParam().pushed)
    EXPECT_GT(box->GetVelocity().x, 1.0f);
  else
    EXPECT_LT(box->GetVelocity().Length(), 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(BrokenVersion, ExplosivePushTest,
                         ::testing::Values(PushCase{"with_pieces", 2, true},
                                           PushCase{"without_pieces", 0, false}),
                         [](const ::testing::TestParamInfo<PushCase>& p) {
                           return std::string(p.param.name);
                         });

TEST_F(BreakableTest, ExplosionAloneBlastsTheNeighboursButLeavesTheObjectWhole) {
  Breakable* barrel = MakeBreakable("Barrel", {0, 0, 0}, {.explosive = true, .range = 4});
  Breakable* chair = MakeBreakable("Chair", {0, 0, 2}, {});
  world.Step();
  barrel->Explode();
  // The barrel lies at the centre of its own blast, so this also shows that a blast does not break
  // the object it comes from.
  EXPECT_FALSE(barrel->broken);
  EXPECT_TRUE(chair->broken);
  EXPECT_EQ(shaker->ShakeCount(), 1);
}

TEST_F(BreakableTest, AWindowHandsOverToItsPaneAndSwapsNothing) {
  Breakable* pane = MakeBreakable("Pane", {0, 0, 0}, {});
  pane->_window = true;
  pane->GetSceneObject().AddComponent<BreakableSurface>();
  engine::SceneObject* effect = world->CreateTemplate("Shards");
  effect->AddComponent<engine::ParticleSystem>();
  pane->_shatterParticles.emplace_back(effect);
  // The waiting effect copies are made when the breakable starts, so the template has to be in the
  // list before this step.
  world.Step();
  ASSERT_EQ(pane->ShatterInstances().size(), 1u);
  pane->Break(50);
  EXPECT_TRUE(pane->broken);
  EXPECT_TRUE(pane->GetSceneObject().IsActiveSelf()) << "the pane hides itself";
  // The fixture did give the pane a broken version and an effect. Both must stay unused, because a
  // window's break is left to its surface.
  EXPECT_FALSE(pane->_brokenVersion->IsActiveInHierarchy());
  EXPECT_FALSE(pane->ShatterInstances()[0]->IsActiveSelf());
}

// Shards of a pane are copies of its object, broken breakable and all: they make no effect
// copies of their own, or every fracture would multiply hidden effects in the room.
TEST_F(BreakableTest, ACopyOfABrokenWindowMakesNoEffectsOfItsOwn) {
  Breakable* pane = MakeBreakable("Pane", {0, 0, 0}, {});
  pane->_window = true;
  engine::SceneObject* effect = world->CreateTemplate("Shards");
  effect->AddComponent<engine::ParticleSystem>();
  pane->_shatterParticles.emplace_back(effect);
  world.Step();
  // Set directly and not through Break, so the copy gets the broken flag without any swap or
  // event.
  pane->broken = true;
  Breakable* shard = world->Instantiate(*pane);
  // Starts the copy. This is where an unbroken breakable would make its effect instances.
  world.Step();
  EXPECT_TRUE(shard->broken);
  EXPECT_TRUE(shard->ShatterInstances().empty());
  EXPECT_EQ(pane->ShatterInstances().size(), 1u);
}

// A barrel told to explode while whole sets off its neighbour, whose blast comes back to
// it: both blasts still give every collider in reach its rule once.
TEST_F(BreakableTest, ABlastThatComesBackToAnExplodingBarrelLeavesItsOwnBlastWhole) {
  Breakable* first = MakeBreakable("First", {0, 0, 0}, {.explosive = true, .range = 4});
  Breakable* second = MakeBreakable("Second", {1.5f, 0, 0}, {.explosive = true, .range = 4});
  Breakable* chair = MakeBreakable("Chair", {-1.5f, 0, 0}, {});
  Breakable* stool = MakeBreakable("Stool", {0, 0, 2}, {});
  world.Step();
  // The second barrel, 1.5 m away, gets 1500 * (1 - 1.5 / 4) = 937.5 and explodes. Its blast
  // breaks the first, still whole, which explodes once more; that third blast finds the second
  // already broken. Chair and stool are in reach of both barrels.
  first->Explode();
  EXPECT_TRUE(second->broken);
  EXPECT_TRUE(first->broken) << "the neighbour's blast breaks it";
  EXPECT_TRUE(chair->broken);
  EXPECT_TRUE(stool->broken);
  EXPECT_EQ(shaker->ShakeCount(), 3) << "the explosion called, then one per break";
}

TEST_F(BreakableTest, ShatterEffectsWaitInactiveAndPlayWhereTheObjectBroke) {
  Breakable* b = MakeBreakable("Stool", {2, 0, 1}, {});
  engine::SceneObject* effect = world->CreateTemplate("Splinters");
  auto* ps = effect->AddComponent<engine::ParticleSystem>();
  // No looping and no steady emission, so the particles counted at the end can only come from the
  // one burst.
  ps->loop = false;
  ps->rateOverTime = 0;
  ps->bursts = {engine::ParticleBurst{}};
  b->_shatterParticles.emplace_back(effect);
  b->_shatterParticles.emplace_back(nullptr);  // a missing template is skipped
  world.Step();
  ASSERT_EQ(b->ShatterInstances().size(), 1u);
  SceneObject* instance = b->ShatterInstances()[0].Get();
  ASSERT_NE(instance, nullptr);
  EXPECT_FALSE(instance->IsActiveSelf());
  b->Break(50);
  EXPECT_TRUE(instance->IsActiveSelf());
  // The instance is moved to the object's position when it breaks, since it does not hang under
  // the object.
  EXPECT_LT(Vec3::Distance(instance->GetTransform().GetPosition(), {2, 0, 1}), 1e-4f);
  // Activating the effect does not emit yet; the burst comes out when the world steps.
  world.Step();
  EXPECT_GT(instance->GetComponent<engine::ParticleSystem>()->ParticleCount(), 0);
}

TEST_F(BreakableTest, ALightFittingsGlowGoesDarkOnItsOwnMaterialOnly) {
  Breakable* lamp = MakeBreakable("Lamp", {0, 0, 0}, {});
  lamp->IsLight = true;
  auto glowing = engine::Material::Create(engine::Shader::Find("Brakkon/Lit"));
  glowing->SetFloat("_Emission_Intensity", 2.0f);
  auto makeBulb = [&](const std::string& name) {
    SceneObject* bulb = world.Spawn(name);
    bulb->AddComponent<engine::MeshFilter>();
    auto* renderer = bulb->AddComponent<engine::MeshRenderer>();
    // Both bulbs share one material, so darkening it in place would put out the other bulb and
    // alter the shared material as well.
    renderer->SetSharedMaterial(glowing);
    return renderer;
  };
  engine::MeshRenderer* bulb = makeBulb("Bulb");
  engine::MeshRenderer* otherBulb = makeBulb("Other Bulb");
  lamp->powerConnect = &bulb->GetSceneObject();
  world.Step();
  lamp->Break(50);
  EXPECT_FLOAT_EQ(bulb->DrawMaterial().GetFloat("_Emission_Intensity"), 0.0f);
  EXPECT_FLOAT_EQ(otherBulb->DrawMaterial().GetFloat("_Emission_Intensity"), 2.0f);
  EXPECT_FLOAT_EQ(glowing->GetFloat("_Emission_Intensity"), 2.0f) << "the shared one is kept";
}

TEST_F(BreakableTest, AChildColliderOfTheBodyFindsItsBreakable) {
  Breakable* table = MakeBreakable("Table", {0, 0, 0}, {});
  // The leg has neither a body nor a Breakable of its own. Its collider has to lead to the table
  // through the parent that carries both.
  SceneObject* leg = world.Spawn("Leg", &table->GetSceneObject());
  leg->SetLayer(Breakable::breakableObjectLayer);
  leg->GetTransform().SetLocalPosition({0, -0.8f, 0});
  auto* legCollider = leg->AddComponent<engine::BoxCollider>();
  SceneObject* loose = world.Spawn("Loose");
  auto* looseCollider = loose->AddComponent<engine::BoxCollider>();
  world.Step();
  EXPECT_EQ(Breakable::Of(*legCollider), table);
  EXPECT_EQ(Breakable::Of(*table->GetComponent<engine::BoxCollider>()), table);
  // A collider with no breakable above it gives null, so callers must check the result.
  EXPECT_EQ(Breakable::Of(*looseCollider), nullptr);
}

}  // namespace
}  // namespace Brakkon::test
