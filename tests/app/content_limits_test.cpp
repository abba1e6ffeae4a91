// Small values in a content file that would ask for huge memory (a wall of a billion cells,
// a million particles, a pool of a million copies) are refused with an error naming the
// file, the object and the field, before anything is allocated.
#include <gtest/gtest.h>

#include <string>

#include "app/registration.h"
#include "engine/content/content_loader.h"
#include "engine/testing/test_world.h"

namespace Brakkon::app {
namespace {

using engine::testing::TestWorld;

// Builds small content files as JSON text in memory, loads each with LoadTemplateFromText and
// compares the loader's error with the expected one. Component wraps one component type and its
// fields in a child "Part" of "Prop", which is why the expected messages name 'Prop/Part'. The
// rows of kCases run as separate parameterised tests, while the object-count test writes its own
// text. Component types have to be registered before a load, so both routes call
// RegisterComponentTypes first.
std::string Component(const std::string& type, const std::string& fields) {
  return R"({"name": "Prop", "children": [{"name": "Part", "components": [{"type": ")" + type +
         "\"" + (fields.empty() ? "" : ", " + fields) + "}]}]}";
}

struct Case {
  const char* name;
  std::string text;
  std::string error;  // empty: the file loads
};

// Rows differ in which limit they reach. 200 x 200 x 2 stays within 256 along every axis, so only
// the total of 80000 cells can refuse it; 20 x 14 x 2 is 560 cells and must still load.
const Case kCases[] = {
    {"WallOfABillionCells", Component("VoxelWall", R"("_size": [1024, 1024, 1024])"),
     "prop.json: object 'Prop/Part', field 'VoxelWall._size': 1024 cells along x is more "
     "than the 256 the game allows"},
    {"WallTooManyCellsInAll", Component("VoxelWall", R"("_size": [200, 200, 2])"),
     "prop.json: object 'Prop/Part', field 'VoxelWall._size': 80000 cells in all is more than "
     "the 65536 the game allows"},
    {"ShippedWallSize", Component("VoxelWall", R"("_size": [20, 14, 2])"), ""},
    {"MillionParticles", Component("ParticleSystem", R"("maxParticles": 1000000)"),
     "prop.json: object 'Prop/Part', field 'ParticleSystem.maxParticles': 1000000 particles is "
     "more than the 10000 the game allows"},
    {"BurstOfAMillion",
     Component("ParticleSystem", R"("bursts": [{"count": 5}, {"count": 1000000}])"),
     "prop.json: object 'Prop/Part', field 'ParticleSystem.bursts[1].count': 1000000 particles "
     "is more than the 10000 the game allows"},
    {"PoolOfAMillionCopies", Component("Poolable", R"("initialPoolCapacity": 1000000)"),
     "prop.json: object 'Prop/Part', field 'Poolable.initialPoolCapacity': 1000000 copies is "
     "more than the 1000 the game allows"},
    {"EndlessTrail", Component("TrailRenderer", R"("time": 1e30)"),
     "prop.json: object 'Prop/Part', field 'TrailRenderer.time': 1e+30 seconds of trail is "
     "more than the 60 the game allows"},
    {"HugeType", Component("Text", R"("fontSize": 100000)"),
     "prop.json: object 'Prop/Part', field 'Text.fontSize': 100000 units is more than the 512 "
     "the game allows"},
};

class ContentLimits : public ::testing::TestWithParam<Case> {
 protected:
  // Runs once before the suite's first case, not once per case.
  static void SetUpTestSuite() { RegisterComponentTypes(); }
};

TEST_P(ContentLimits, ValuesAboveWhatTheGameCanHoldAreRefused) {
  const Case& c = GetParam();
  TestWorld world;
  engine::Loaded<engine::SceneObject*> t =
      engine::LoadTemplateFromText(world.GetEngine(), nullptr, c.text, "prop.json", "prop");
  if (c.error.empty()) {
    EXPECT_TRUE(t) << t.error;
  } else {
    EXPECT_FALSE(t);
    // A substring match, so the loader may put other words around the expected message.
    EXPECT_NE(t.error.find(c.error), std::string::npos) << t.error;
  }
  // EXPECT_FALSE does not stop the test, so a template that loaded against expectation is
  // destroyed here too, while its world still exists.
  if (t) world->DestroyImmediate(t.value);
}

INSTANTIATE_TEST_SUITE_P(Content, ContentLimits, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(ContentLimitsObjects, AFileMakesAtMostFiftyThousandObjects) {
  RegisterComponentTypes();
  std::string text = R"({"name": "Crowd", "children": [)";
  // The root counts as an object. With children numbered from zero, the root and children 0 to
  // 49998 make 50000, so child 49999 is the first one too many and the one the error names.
  for (int i = 0; i < 50001; ++i)
    text += i ? ",{}" : "{}";
  text += "]}";
  TestWorld world;
  engine::Loaded<engine::SceneObject*> t =
      engine::LoadTemplateFromText(world.GetEngine(), nullptr, text, "crowd.json", "crowd");
  EXPECT_FALSE(t);
  EXPECT_NE(t.error.find(
                "crowd.json: object 'Crowd/Object 49999': the file makes more than 50000 objects"),
            std::string::npos)
      << t.error.substr(0, 300);
  if (t) world->DestroyImmediate(t.value);
}

}  // namespace
}  // namespace Brakkon::app
