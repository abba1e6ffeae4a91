/*
 * Checks how LazySingleton finds, makes and gives up its one instance. While an engine runs,
 * Instance() is expected to return a component already in the scene or else make one in the
 * persistent scene. It must return null once that instance is destroyed, the application is
 * quitting or no engine exists.
 */
#include "core/lazy_singleton.h"

#include <gtest/gtest.h>

#include "engine/testing/test_world.h"

// The shutting-down flag is process-wide for each type, as it is for the program: once an
// instance has been destroyed, that type's Instance() stays empty. Each test therefore
// uses a type of its own.
namespace Brakkon::test {

using engine::Ref;
using engine::SceneObject;
using engine::testing::TestWorld;

// Each use defines a separate class with its own LazySingleton base, so no static state is shared
// between tests. The semicolon after the use ends the class definition.
#define LAZY_TYPE(Name)                     \
  class Name : public LazySingleton<Name> { \
    BRAKKON_COMPONENT(Name)                 \
  }

LAZY_TYPE(MadeOnDemand);
LAZY_TYPE(FoundInScene);
LAZY_TYPE(GoneWhenDestroyed);
LAZY_TYPE(GoneWhenQuitting);
LAZY_TYPE(KeptAcrossScenes);
LAZY_TYPE(NoEngine);

// Asks for its own instance while it is being created.
class AsksInAwake : public LazySingleton<AsksInAwake> {
  BRAKKON_COMPONENT(AsksInAwake)

 public:
  // Runs while the outer Instance() call is still creating this component, so the nested call must
  // return this same object and not make another.
  void Awake() override { seenInAwake = Instance(); }
  AsksInAwake* seenInAwake = nullptr;
};

namespace {

TEST(LazySingletonTest, MakesAnInstanceOnFirstUse) {
  TestWorld world;
  const size_t before = world->ObjectCount();
  MadeOnDemand* a = MadeOnDemand::Instance();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetSceneObject().GetName(), "Brakkon::test::MadeOnDemand (Singleton)");
  EXPECT_EQ(a->GetSceneObject().GetScene(), &world->GetScenes().GetPersistentScene());
  EXPECT_EQ(MadeOnDemand::Instance(), a);
  EXPECT_EQ(world->ObjectCount(), before + 1);
}

TEST(LazySingletonTest, UsesTheOneAlreadyInTheScene) {
  TestWorld world;
  world.Spawn("inactive")->SetActive(false);
  FoundInScene* placed = world.Spawn("placed")->AddComponent<FoundInScene>();
  // Counted after both spawns, so an unchanged count shows that Instance() made no object.
  const size_t before = world->ObjectCount();
  EXPECT_EQ(FoundInScene::Instance(), placed);
  EXPECT_EQ(world->ObjectCount(), before);
  EXPECT_EQ(placed->GetSceneObject().GetScene(), &world->GetScenes().GetActiveScene())
      << "a found instance is not moved";
}

TEST(LazySingletonTest, EmptyOnceTheInstanceIsDestroyed) {
  TestWorld world;
  GoneWhenDestroyed* a = GoneWhenDestroyed::Instance();
  ASSERT_NE(a, nullptr);
  world->Destroy(a->GetSceneObject());
  world.Step();
  EXPECT_EQ(GoneWhenDestroyed::Instance(), nullptr);
  world.Step();
  EXPECT_EQ(GoneWhenDestroyed::Instance(), nullptr) << "not brought back to life";
}

TEST(LazySingletonTest, EmptyOnceTheApplicationQuits) {
  TestWorld world;
  // Quitting comes before the first Instance() call, so the null result cannot come from an
  // earlier instance having been destroyed.
  world->RequestQuit();
  EXPECT_EQ(GoneWhenQuitting::Instance(), nullptr);
}

TEST(LazySingletonTest, CreatedInstanceSurvivesSceneLoads) {
  TestWorld world;
  world->GetScenes().Register("Next", [](engine::Engine& e, engine::Scene&) {
    e.CreateObject("other");
    return true;
  });
  KeptAcrossScenes* a = KeptAcrossScenes::Instance();
  ASSERT_TRUE(world->GetScenes().LoadSceneNow("Next"));
  EXPECT_EQ(KeptAcrossScenes::Instance(), a);
}

TEST(LazySingletonTest, OwnAwakeMayAskForTheInstance) {
  TestWorld world;
  AsksInAwake* a = AsksInAwake::Instance();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->seenInAwake, a);
  std::vector<AsksInAwake*> all;
  // Searches the world for a second copy, which comparing pointers alone would miss.
  world->FindObjectsOfType(all, true);
  EXPECT_EQ(all.size(), 1u);
}

TEST(LazySingletonTest, NothingWithoutAnEngine) {
  // No TestWorld is made here, and those of other tests ended with their scope.
  EXPECT_EQ(NoEngine::Instance(), nullptr);
}

}  // namespace
}  // namespace Brakkon::test
