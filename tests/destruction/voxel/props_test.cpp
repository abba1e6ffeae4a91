/*
 * Runs the room's small interactive props in a simulated world and checks what they do over time.
 * Each test builds a prop from bare components, steps the world and reads back shader values,
 * rotations, velocities or flags. The hologram and the cereal react to physics contacts, the fan
 * and the swinging object act by themselves as time passes, and the liquid sets itself up on the
 * first step. Most timings rest on a fixed step of 0.02 s.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "../destruction_fixture.h"
#include "destruction/cereal.h"
#include "destruction/fan_rotate.h"
#include "destruction/hologram.h"
#include "destruction/liquid.h"
#include "destruction/swing_object.h"
#include "engine/physics/sphere_collider.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/shader.h"
#include "tests/support/stand_in_weapon.h"
#include "weapons/weapon.h"

namespace Brakkon {
namespace {

using engine::Vec3;

class PropsTest : public test::DestructionTest {
 protected:
  // Shader globals are shared by the whole process, so a value left by one test would otherwise
  // reach the next.
  ~PropsTest() override { engine::Shader::ClearGlobals(); }

  engine::RigidBody* MakeBall(Vec3 position) {
    engine::SceneObject* ball = world.Spawn("Ball");
    ball->GetTransform().SetPosition(position);
    ball->AddComponent<engine::SphereCollider>();
    auto* body = ball->AddComponent<engine::RigidBody>();
    // Without gravity a ball stays where it is put, or flies straight once given a velocity.
    body->useGravity = false;
    return body;
  }
};

// ---- Hologram ----

TEST_F(PropsTest, AHologramFlickersWhileSomethingIsInsideAndFadesAfter) {
  // A stale value that creating the hologram has to overwrite.
  engine::Shader::SetGlobalFloat("_Disturb", 0.7f);
  engine::SceneObject* o = world.Spawn("Hologram");
  auto* box = o->AddComponent<engine::BoxCollider>();
  box->isTrigger = true;
  box->size = {2, 2, 2};
  auto* hologram = o->AddComponent<Hologram>();
  EXPECT_FLOAT_EQ(engine::Shader::GetGlobalFloat("_Disturb"), 0);  // reset when created

  world.Simulate(0.5);
  EXPECT_FLOAT_EQ(hologram->currentDisturb, 0);

  engine::RigidBody* ball = MakeBall({0, 0, 0});  // resting inside
  world.Simulate(0.5);
  const float halfway = hologram->currentDisturb;
  EXPECT_GT(halfway, 0.5f);
  world.Simulate(2.0);
  EXPECT_GT(hologram->currentDisturb, 0.97f);
  EXPECT_LE(hologram->currentDisturb, hologram->maxDisturbedValue);
  EXPECT_FLOAT_EQ(engine::Shader::GetGlobalFloat("_Disturb"), hologram->currentDisturb);

  ball->SetPosition({10, 0, 0});
  world.Step(2);  // the exit is seen by the next physics step
  // Sampled after the exit has been noticed, so the fall measured below covers just the fading and
  // not the delay before it.
  const float left = hologram->currentDisturb;
  world.Simulate(1.0);
  EXPECT_NEAR(left - hologram->currentDisturb, 0.5f, 0.02f);  // 0.5 per second
  world.Simulate(3.0);
  // Four seconds of fading could take off 2 in all, more than was there: the value stops at 0
  // instead of going negative.
  EXPECT_FLOAT_EQ(hologram->currentDisturb, 0);
  EXPECT_FLOAT_EQ(engine::Shader::GetGlobalFloat("_Disturb"), 0);
}

// ---- Fan ----

struct FanCase {
  // The two member pointers let one test body serve the three axes: the first must hold still
  // while the second swings by the full angle.
  const char* name;
  FanRotate::Axis axis;
  Vec3 (engine::Transform::*kept)() const;    // the axis it turns about
  Vec3 (engine::Transform::*turned)() const;  // an axis that swings round
};

class FanTurns : public PropsTest, public ::testing::WithParamInterface<FanCase> {};

TEST_P(FanTurns, TurnsAboutItsOwnAxisTenDegreesPerStep) {
  const FanCase& c = GetParam();
  engine::SceneObject* rotor = world.Spawn("Rotor");
  rotor->GetTransform().SetEulerAngles({30, 45, 10});  // tilted: its own axes, not the world's
  rotor->AddComponent<engine::BoxCollider>();
  rotor->AddComponent<engine::RigidBody>()->isKinematic = true;
  auto* fan = rotor->AddComponent<FanRotate>();
  fan->_rotationAxis = c.axis;
  // Both are preconditions of the expected angle: 500 degrees per second times 0.02 s is 10
  // degrees a step. A changed default fails here and not in the angle checks.
  ASSERT_FLOAT_EQ(fan->_rotateSpeed, 500);
  ASSERT_FLOAT_EQ(engine::Time::FixedDeltaTime(), 0.02f);

  engine::Transform& t = rotor->GetTransform();
  const Vec3 kept = (t.*c.kept)(), turned = (t.*c.turned)();
  world.Step();  // one frame of 0.02 s: one physics step
  EXPECT_LT(Vec3::Angle(kept, (t.*c.kept)()), 0.05f);
  EXPECT_NEAR(Vec3::Angle(turned, (t.*c.turned)()), 10, 0.05f);
  // The second step is measured from here and not from the start, which shows that the speed is
  // steady.
  const Vec3 afterOne = (t.*c.turned)();
  world.Step();
  EXPECT_NEAR(Vec3::Angle(afterOne, (t.*c.turned)()), 10, 0.05f);
}

INSTANTIATE_TEST_SUITE_P(
    Axes, FanTurns,
    ::testing::Values(
        FanCase{"X", FanRotate::Axis::X, &engine::Transform::Right, &engine::Transform::Up},
        FanCase{"Y", FanRotate::Axis::Y, &engine::Transform::Up, &engine::Transform::Forward},
        FanCase{"Z", FanRotate::Axis::Z, &engine::Transform::Forward, &engine::Transform::Right}),
    [](const ::testing::TestParamInfo<FanCase>& p) { return std::string(p.param.name); });

// ---- Swinging object ----

TEST_F(PropsTest, ASwingingObjectIsPushedOnceASecondFromItsFirstFrame) {
  engine::RigidBody* body = MakeBall({0, 0, 0});
  // With no drag the spin stays constant between pushes, so a jump in angular velocity can be
  // taken for a push.
  body->angularDrag = 0;
  auto* swing = body->GetSceneObject().AddComponent<SwingObject>();
  std::vector<int> pushFrames;
  Vec3 last = body->GetAngularVelocity();
  // Pushes fall near frames 2, 52 and 102. The next would come near 152, past the end of the loop,
  // hence exactly three.
  for (int frame = 1; frame <= 130; ++frame) {  // 2.6 s at 0.02 s a frame
    world.Step();
    const Vec3 now = body->GetAngularVelocity();
    if ((now - last).Length() > 0.1f) pushFrames.push_back(frame);
    last = now;
  }
  // The push of a frame's Update takes effect in the next frame's physics step.
  ASSERT_EQ(pushFrames.size(), 3u);
  EXPECT_EQ(pushFrames[0], 2);
  EXPECT_NEAR(pushFrames[1] - pushFrames[0], 50, 1);
  EXPECT_NEAR(pushFrames[2] - pushFrames[1], 50, 1);
  EXPECT_GT(swing->wait, 0);
  EXPECT_LE(swing->wait, 1);
}

// ---- Liquid ----

class LiquidTest : public PropsTest {
 protected:
  struct Container {
    Liquid* liquid;
    engine::MeshRenderer* renderer;
    engine::ParticleSystem* particles;
  };
  Container MakeContainer(const char* shader) {
    engine::SceneObject* o = world.Spawn("Bottle");
    auto* renderer = o->AddComponent<engine::MeshRenderer>();
    renderer->sharedMaterial = engine::Material::Create(engine::Shader::Find(shader));
    engine::SceneObject* fx = world.Spawn("Bubbles", o);
    auto* particles = fx->AddComponent<engine::ParticleSystem>();
    auto* liquid = o->AddComponent<Liquid>();
    // Set before the world is stepped, because the liquid looks for its particles when it starts,
    // not when it is added.
    liquid->_particles = particles;
    return {liquid, renderer, particles};
  }
};

TEST_F(LiquidTest, FillsWithAColourFromTheListToALevelInRange) {
  std::set<size_t> seen;
  std::vector<Container> containers;
  // The colour and level vary from one container to the next, so a single one would prove little.
  // Forty make it very unlikely that three colours or fewer turn up.
  for (int i = 0; i < 40; ++i)
    containers.push_back(MakeContainer("Brakkon/Liquid"));
  // Taken before the step, while the renderer still refers to the material it was given.
  const engine::MaterialPtr shared = containers[0].renderer->sharedMaterial;
  world.Step();
  for (const Container& c : containers) {
    const engine::Material& material = *c.renderer->GetMaterial();
    const engine::Color colour = material.GetColor("_Colour");
    const auto found = std::find(Liquid::_colours.begin(), Liquid::_colours.end(), colour);
    ASSERT_NE(found, Liquid::_colours.end());
    seen.insert(static_cast<size_t>(found - Liquid::_colours.begin()));
    EXPECT_GE(material.GetFloat("_Amount"), 0.45f);
    EXPECT_LE(material.GetFloat("_Amount"), 0.7f);
    EXPECT_EQ(c.particles->startColor, colour);
  }
  EXPECT_GT(seen.size(), 3u);
  // The template's material is left as it was: each container has its own copy.
  EXPECT_FLOAT_EQ(shared->GetFloat("_Amount"), 0.5f);
}

TEST_F(LiquidTest, WithoutALiquidShaderTheParticlesAreRemoved) {
  Container c = MakeContainer("Brakkon/Lit");
  // A Ref turns false once its object is destroyed, whereas the raw pointer in c would dangle and
  // could not be tested.
  engine::Ref<engine::ParticleSystem> particles = c.particles;
  world.Step();
  EXPECT_FALSE(particles);
}

TEST_F(LiquidTest, AContainerWithoutParticlesStillFills) {
  // Here _particles is left null, which must not stop the material from being filled.
  engine::SceneObject* o = world.Spawn("Jar");
  auto* renderer = o->AddComponent<engine::MeshRenderer>();
  renderer->sharedMaterial = engine::Material::Create(engine::Shader::Find("Brakkon/Liquid"));
  o->AddComponent<Liquid>();
  world.Step();
  EXPECT_GE(renderer->GetMaterial()->GetFloat("_Amount"), 0.45f);
}

// ---- Cereal ----

struct CerealCase {
  const char* name;
  bool carriesWeapon;
  bool colliderOnAChild;  // the body carries the weapon, a child the collider
  bool touched;
};

class CerealHit : public PropsTest, public ::testing::WithParamInterface<CerealCase> {};

TEST_P(CerealHit, IsTouchedOnlyByWeapons) {
  engine::SceneObject* box = world.Spawn("Cereal");
  box->AddComponent<engine::BoxCollider>();
  auto* cereal = box->AddComponent<Cereal>();
  EXPECT_FALSE(cereal->GetTouched());

  engine::RigidBody* ball;
  if (GetParam().colliderOnAChild) {
    engine::SceneObject* root = world.Spawn("Arrow");
    root->GetTransform().SetPosition({0, 0, -3});
    // The collider sits on the child while the body and the weapon go on the root, so the hit has
    // to be traced from the collider back to its body.
    world.Spawn("Tip", root)->AddComponent<engine::SphereCollider>();
    ball = root->AddComponent<engine::RigidBody>();
    ball->useGravity = false;
  } else {
    ball = MakeBall({0, 0, -3});
  }
  if (GetParam().carriesWeapon) ball->GetSceneObject().AddComponent<test::StandInWeapon>();
  // At 10 units a second for 0.5 s the ball could cover 5 units, enough to reach the box from 3
  // units away.
  ball->SetVelocity({0, 0, 10});
  world.Simulate(0.5);
  EXPECT_EQ(cereal->GetTouched(), GetParam().touched);
}

INSTANTIATE_TEST_SUITE_P(Hits, CerealHit,
                         ::testing::Values(CerealCase{"ByAWeapon", true, false, true},
                                           CerealCase{"ByAWeaponsChildCollider", true, true, true},
                                           CerealCase{"ByAnythingElse", false, false, false}),
                         [](const ::testing::TestParamInfo<CerealCase>& p) {
                           return std::string(p.param.name);
                         });

}  // namespace
}  // namespace Brakkon
