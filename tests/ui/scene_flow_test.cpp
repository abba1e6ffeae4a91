// Scene changes: the fade, a dropped second request, the time scale, parked pool items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/testing/test_world.h"
#include "engine/ui/ui_system.h"
#include "services/object_pool_manager.h"
#include "services/poolable.h"
#include "ui/fade_transition.h"
#include "ui/menu_controller.h"

namespace {

using Brakkon::FadeTransition;
using Brakkon::MenuController;
using Brakkon::SceneName;

// Changes scenes through the menu controller and watches the fade and the list of scenes that were
// really built. Each registered scene adds its name to that list and creates a fade and a menu
// controller of its own, so a change brings a second fade into the world, which has to give way to
// the first. LoadScene only begins a change; the load follows some steps later, once the screen is
// black.
class SceneFlowTest : public ::testing::Test {
 protected:
  SceneFlowTest() {
    engine::UiSystem::Install(world.GetEngine(), {.loadFonts = false});
    for (const char* name : {"Menu", "Brakkon", "MiniGame"})
      world->GetScenes().Register(name, [this, name](engine::Engine& e, engine::Scene&) {
        loads.push_back(name);
        e.CreateObject("Fade")->AddComponent<FadeTransition>();
        e.CreateObject("Menu Controller")->AddComponent<MenuController>();
        return true;
      });
    // Loads at once, without a fade, so "Menu" is the first entry in loads.
    world->GetScenes().LoadSceneNow("Menu");
  }
  engine::testing::TestWorld world{1.0 / 60};
  std::vector<std::string> loads;
};

TEST_F(SceneFlowTest, FadesToBlackLoadsOnceAndFadesIn) {
  world.Step(20);  // the first scene's fade-in
  FadeTransition* fade = FadeTransition::Instance.Get();
  ASSERT_NE(fade, nullptr);
  EXPECT_EQ(fade->Alpha(), 0);
  world->GetClock().SetTimeScale(0.2f);
  MenuController::controller->LoadScene(SceneName::Brakkon);
  // The slow motion ends within the LoadScene call, before any step.
  EXPECT_EQ(world->GetClock().TimeScale(), 1.0f);
  world.Step(3);
  MenuController::controller->LoadScene(SceneName::MiniGame);  // dropped: a change is under way
  bool black = false;
  // Ends when the second scene is built, or after half a second if it never is; alpha is looked at
  // after each step, so a short moment of full black is not missed.
  for (int i = 0; i < 30 && loads.size() < 2; ++i) {
    world.Step();
    black = black || FadeTransition::Instance->Alpha() == 1.0f;
  }
  EXPECT_TRUE(black) << "the screen is fully black before the load";
  world.Step(30);
  EXPECT_EQ(loads, (std::vector<std::string>{"Menu", "Brakkon"}));
  EXPECT_EQ(FadeTransition::Instance.Get(), fade) << "the first fade survives the load";
  EXPECT_EQ(fade->Alpha(), 0) << "and fades the new scene in";
}

TEST_F(SceneFlowTest, ASecondFadeIsDestroyed) {
  world.Step();
  FadeTransition* first = FadeTransition::Instance.Get();
  world->CreateObject("Another")->AddComponent<FadeTransition>();
  world.Step();
  EXPECT_EQ(FadeTransition::Instance.Get(), first);
  // The whole object goes, not just its fade component.
  EXPECT_EQ(world->FindObject("Another"), nullptr);
}

TEST_F(SceneFlowTest, EnteringTheRoomSceneIsAnnouncedOnce) {
  int announced = 0;
  auto s = MenuController::onSceneChangedE.Subscribe([&] { ++announced; });
  MenuController::controller->LoadScene(SceneName::Brakkon);
  MenuController::controller->LoadScene(SceneName::Brakkon);
  world.Simulate(1.0);
  // The event is static and the handler refers to a local variable, so it must be removed before
  // the test returns.
  MenuController::onSceneChangedE.Unsubscribe(s);
  EXPECT_EQ(announced, 1);
}

}  // namespace
