/*
 * Checks the rule that the first Singleton component to awake becomes the instance and a later one
 * has its object queued for destruction. Keeper records in Awake whether it won, and the tests
 * compare that with the static instance. Destruction takes effect at the end of a frame, so the
 * tests look both before and after world.Step().
 */
#include "core/singleton.h"

#include <gtest/gtest.h>

#include "engine/testing/test_world.h"

namespace Brakkon::test {
namespace {

using engine::Ref;
using engine::SceneObject;
using engine::testing::TestWorld;

class Keeper : public Singleton<Keeper> {
  BRAKKON_COMPONENT(Keeper)

 public:
  void Awake() override {
    // This override replaces the base Awake, so the base must be called explicitly, and before
    // IsInstance() is read.
    Singleton<Keeper>::Awake();
    awakeAsInstance = IsInstance();
  }
  bool awakeAsInstance = false;
};

class SingletonTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture for each test, so every test starts with its own world
  // although Keeper's instance is static.
  TestWorld world;
};

TEST_F(SingletonTest, FirstInstanceIsSetWhenCreated) {
  EXPECT_FALSE(Keeper::instanceExists());
  Keeper* first = world.Spawn("first")->AddComponent<Keeper>();
  EXPECT_TRUE(Keeper::instanceExists());
  EXPECT_EQ(Keeper::instance.Get(), first);
  EXPECT_TRUE(first->awakeAsInstance);
}

TEST_F(SingletonTest, SecondInstanceIsDestroyedWhenCreated) {
  Keeper* first = world.Spawn("first")->AddComponent<Keeper>();
  SceneObject* secondObject = world.Spawn("second");
  secondObject->AddComponent<Keeper>();
  // A Ref reads empty after its object is destroyed, so it can be tested after the step, when the
  // raw pointer would dangle.
  Ref<SceneObject> second = secondObject;
  EXPECT_TRUE(secondObject->IsDestroyQueued());
  EXPECT_FALSE(secondObject->GetComponent<Keeper>() == nullptr) << "removed at end of frame";
  world.Step();
  EXPECT_FALSE(second);
  EXPECT_EQ(Keeper::instance.Get(), first);
}

TEST_F(SingletonTest, DestroyingTheFirstClearsInstance) {
  SceneObject* object = world.Spawn("first");
  object->AddComponent<Keeper>();
  world->Destroy(*object);
  EXPECT_TRUE(Keeper::instanceExists()) << "destruction happens at the end of the frame";
  world.Step();
  EXPECT_FALSE(Keeper::instanceExists());
  EXPECT_TRUE(Keeper::instance.Get() == nullptr);

  // A later one becomes the instance.
  Keeper* next = world.Spawn("next")->AddComponent<Keeper>();
  EXPECT_EQ(Keeper::instance.Get(), next);
}

TEST_F(SingletonTest, DestroyingADuplicateKeepsTheInstance) {
  Keeper* first = world.Spawn("first")->AddComponent<Keeper>();
  world.Spawn("second")->AddComponent<Keeper>();
  world.Step();
  world.Step();
  EXPECT_EQ(Keeper::instance.Get(), first);
}

TEST_F(SingletonTest, CreationStepWaitsForActivation) {
  SceneObject* object = world.Spawn("sleeping");
  object->SetActive(false);
  // Adding the component to an inactive object delays its Awake, so the instance is claimed only
  // by SetActive(true).
  Keeper* k = object->AddComponent<Keeper>();
  EXPECT_FALSE(Keeper::instanceExists());
  object->SetActive(true);
  EXPECT_EQ(Keeper::instance.Get(), k);
}

TEST_F(SingletonTest, CopiesOfATemplateFollowTheSameRule) {
  SceneObject* tmpl = world->CreateTemplate("Keeper");
  tmpl->AddComponent<Keeper>();
  EXPECT_FALSE(Keeper::instanceExists()) << "a template is never created in a scene";
  // Order matters: a awakes first and wins, while b is only queued for destruction, so its
  // component can still be read below.
  SceneObject* a = world->Instantiate(*tmpl);
  SceneObject* b = world->Instantiate(*tmpl);
  EXPECT_EQ(Keeper::instance.Get(), a->GetComponent<Keeper>());
  EXPECT_FALSE(a->IsDestroyQueued());
  EXPECT_TRUE(b->IsDestroyQueued());
  EXPECT_FALSE(b->GetComponent<Keeper>()->awakeAsInstance);
}

TEST_F(SingletonTest, InstanceFromAnEndedEngineReadsEmpty) {
  {
    // Ends at the closing brace without a step, while the fixture's own world is still running.
    TestWorld other;
    other.Spawn("k")->AddComponent<Keeper>();
    EXPECT_TRUE(Keeper::instanceExists());
  }
  EXPECT_FALSE(Keeper::instanceExists());
}

}  // namespace
}  // namespace Brakkon::test
