/*
 * Checks how a flash changes a lamp's intensity and how the lamp returns to rest. Flashes go
 * through a static call that names no lamp, so the outcome depends on which SceneLight was added
 * last. One test runs a lamp through table rows, and the other follows the choice of lamp as a
 * second one is added and destroyed.
 */
#include <gtest/gtest.h>

#include "destruction/scene_light.h"
#include "engine/testing/test_world.h"

namespace Brakkon {
namespace {

using engine::Light;
using engine::LightType;

struct FlashCase {
  const char* name;
  LightType type;
  float resting;
  float flash;
  float expected;  // right after the flash
};

class SceneLightFlash : public ::testing::TestWithParam<FlashCase> {};

TEST_P(SceneLightFlash, RaisesTheMainLightThenEasesBack) {
  const FlashCase& c = GetParam();
  engine::testing::TestWorld world;
  engine::SceneObject* lamp = world.Spawn("Lamp");
  auto* light = lamp->AddComponent<Light>();
  light->type = c.type;
  light->intensity = c.resting;
  lamp->AddComponent<SceneLight>();
  world.Step();

  SceneLight::ChangeLightIntensity(c.flash);
  EXPECT_FLOAT_EQ(light->intensity, c.expected);
  world.Simulate(0.5);
  EXPECT_NEAR(light->intensity, c.resting, 0.01f);
}

// The flash is added to the resting intensity: 1.2 + 20 = 21.2 for a point light. A directional
// light is held between 0 and 2, so 1 + 20 gives 2 and 1 - 5 gives 0.
INSTANTIATE_TEST_SUITE_P(
    Lights, SceneLightFlash,
    ::testing::Values(FlashCase{"PointHasNoLimit", LightType::Point, 1.2f, 20, 21.2f},
                      FlashCase{"DirectionalStopsAtTwo", LightType::Directional, 1, 20, 2},
                      FlashCase{"DirectionalNotBelowZero", LightType::Directional, 1, -5, 0}),
    [](const ::testing::TestParamInfo<FlashCase>& p) { return std::string(p.param.name); });

TEST(SceneLight, TheNewestLightIsFlashedAndAGoneLightIsLeftAlone) {
  engine::testing::TestWorld world;
  engine::SceneObject* first = world.Spawn("First");
  auto* a = first->AddComponent<Light>();
  a->type = LightType::Point;
  first->AddComponent<SceneLight>();
  engine::SceneObject* second = world.Spawn("Second");
  auto* b = second->AddComponent<Light>();
  b->type = LightType::Point;
  second->AddComponent<SceneLight>();

  // Only the second lamp reacts, going from 1 to 1 + 5 = 6.
  SceneLight::ChangeLightIntensity(5);
  EXPECT_FLOAT_EQ(a->intensity, 1);
  EXPECT_FLOAT_EQ(b->intensity, 6);

  world->Destroy(second);
  world.Step();
  SceneLight::ChangeLightIntensity(5);  // the main light is gone: nothing to flash
  // The first lamp doesn't take over once the newer one is destroyed.
  EXPECT_FLOAT_EQ(a->intensity, 1);
}

}  // namespace
}  // namespace Brakkon
