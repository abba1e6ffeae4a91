// Programming errors stop a debug or sanitizer build at the fault; a release build keeps
// the safe behaviour (an empty handle reads as nothing).
#include <gtest/gtest.h>

#include "engine/core/assert.h"
#include "engine/core/scene_object.h"
#include "engine/testing/test_world.h"

namespace {

using engine::Ref;
using engine::SceneObject;
using engine::testing::TestWorld;

TEST(RefTest, ADestroyedObjectReadsAsEmptyThroughGet) {
  TestWorld world;
  SceneObject* o = world.Spawn("Gone");
  Ref<SceneObject> ref(o);
  world->DestroyImmediate(o);
  EXPECT_EQ(ref.Get(), nullptr);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(ref.Unset()) << "it was set, and its object has since gone";
}

class RefDeathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!BRAKKON_ASSERTS_ON) GTEST_SKIP() << "asserts are compiled out of this build";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
  }
};

TEST_F(RefDeathTest, ReachingThroughAnEmptyRefStops) {
  Ref<SceneObject> empty;
  EXPECT_DEATH((void)empty->GetName(), "empty or destroyed Ref");
}

TEST_F(RefDeathTest, DereferencingADestroyedObjectStops) {
  EXPECT_DEATH(
      {
        TestWorld world;
        SceneObject* o = world.Spawn("Gone");
        Ref<SceneObject> ref(o);
        world->DestroyImmediate(o);
        (void)(*ref).GetName();
      },
      "dereferenced an empty or destroyed Ref");
}

}  // namespace
