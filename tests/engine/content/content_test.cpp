/*
 * Writes small JSON files into a scratch folder, loads them through Resources and inspects the
 * resulting templates, scenes and text. Gadget, with its nested Blast and Mode, gives the loader
 * many kinds of field to fill, including references to objects and components. ContentTest owns
 * the folder, the world and the resources, and a test must write its files before it loads them.
 * Broken files run through a table of cases, each of which must fail with a telling message and
 * leave the world's object count unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/resources.h"
#include "engine/testing/test_world.h"
#include "tests/support/test_files.h"

namespace engine::testing {
namespace {

enum class Mode { Slow, Fast };

}  // namespace
}  // namespace engine::testing

// A template can only be specialised from a namespace that encloses it, so the test namespaces are
// closed above and opened again below.
template <>
struct engine::EnumNames<engine::testing::Mode> {
  static constexpr bool kHasNames = true;
  // Names and values are matched by position: "Fast" at index 1 stands for the value at index 1 of
  // kValues. Keep both arrays in the same order and of the same length.
  static constexpr std::array<std::string_view, 2> kNames{"Slow", "Fast"};
  static constexpr std::array<engine::testing::Mode, 2> kValues{engine::testing::Mode::Slow,
                                                                engine::testing::Mode::Fast};
};

namespace engine::testing {
namespace {

struct Blast {
  float radius = 0.5f;
  float force = 100;
  template <class F>
  static void DeclareFields(F& f) {
    // The quoted name is the key used in content and in error messages, and it need not match the
    // member: JSON says "Radius" and the member is radius.
    f("Radius", &Blast::radius);
    f("Force", &Blast::force);
  }
};

class Gadget : public Component {
  BRAKKON_COMPONENT(Gadget)
 public:
  int count = 0;
  float speed = 1;
  bool loud = false;
  std::string label;
  Vec3 offset;
  Quat turn;
  Color tint;
  Mode mode = Mode::Slow;
  Blast blast;
  std::vector<int> steps;
  Ref<SceneObject> target;
  // Content gives the path of an object, and the reference ends up on that object's Gadget. An
  // object without one is an error, as MissingComponentAtReference shows.
  Ref<Gadget> partner;
  Ref<SceneObject> effect;
  // Left out of DeclareFields because it is the tests' own count of Awake calls, not content.
  int awakeCount = 0;

  void Awake() override { ++awakeCount; }

  template <class F>
  static void DeclareFields(F& f) {
    f("count", &Gadget::count);
    f("speed", &Gadget::speed);
    f("loud", &Gadget::loud);
    f("label", &Gadget::label);
    f("offset", &Gadget::offset);
    f("turn", &Gadget::turn);
    f("tint", &Gadget::tint);
    f("mode", &Gadget::mode);
    f("blast", &Gadget::blast);
    f("steps", &Gadget::steps);
    f("target", &Gadget::target);
    f("partner", &Gadget::partner);
    f("effect", &Gadget::effect);
  }
};

class ContentTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, not the order written here, so root and
  // world exist before resources takes them. Moving resources above either one would hand it
  // something not yet constructed.
  ContentTest() : resources(world.GetEngine(), root) {
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    // The fixture is rebuilt for each test, so registering the same type again within one process
    // has to work.
    ComponentTypes::Register<Gadget>();
  }
  // The body runs before the members are destroyed, so the folder disappears while resources and
  // world still exist.
  ~ContentTest() override { std::filesystem::remove_all(root); }

  void Write(const std::string& path, const std::string& text) {
    const auto file = root / path;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream is closed at the end of this statement, so the text is on disk before a
    // loader reads it.
    std::ofstream(file) << text;
  }

  std::filesystem::path root = Brakkon::test::TestFile("content");
  TestWorld world;
  Resources resources;
};

TEST_F(ContentTest, LoadsObjectsComponentsFieldsAndReferences) {
  // The crate's effect field refers to this template by name, so the file has to exist before the
  // crate is loaded.
  Write("Effects/Spark.json", R"({"name": "Spark"})");
  // No name is given, yet the object is expected to be called Crate, like its file. The field
  // target holds a path within the tree, while effect uses an object with a "template" key to
  // reach another file.
  Write("Props/Crate.json", R"({
    "tag": "Crate", "layer": 16, "position": [1, 2, 3], "rotation": [0, 90, 0],
    "components": [{"type": "Gadget", "count": 3, "speed": 2.5, "loud": true, "label": "box",
                    "offset": [0, 1, 0], "turn": [0, 0, 90], "tint": [1, 0, 0, 0.5],
                    "mode": "Fast", "blast": {"Radius": 4}, "steps": [1, 2, 3],
                    "target": "Lid/Handle", "partner": "Lid", "effect": {"template": "Effects/Spark"}}],
    "children": [{"name": "Lid", "components": [{"type": "Gadget", "partner": ""}],
                  "children": [{"name": "Handle", "active": false}]}]
  })");
  Loaded<SceneObject*> crate = resources.LoadTemplate("Props/Crate");
  ASSERT_TRUE(crate) << crate.error;
  SceneObject* t = crate.value;
  EXPECT_TRUE(t->IsTemplate());
  EXPECT_EQ(t->GetName(), "Crate");
  EXPECT_EQ(t->GetTag(), "Crate");
  EXPECT_EQ(t->GetLayer(), 16);
  auto* g = t->GetComponent<Gadget>();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->awakeCount, 0);  // templates never wake
  EXPECT_EQ(g->count, 3);
  EXPECT_FLOAT_EQ(g->speed, 2.5f);
  EXPECT_TRUE(g->loud);
  EXPECT_EQ(g->label, "box");
  EXPECT_EQ(g->tint, (Color{1, 0, 0, 0.5f}));
  EXPECT_EQ(g->mode, Mode::Fast);
  EXPECT_FLOAT_EQ(g->blast.radius, 4);
  EXPECT_FLOAT_EQ(g->blast.force, 100);  // untouched fields keep their defaults
  EXPECT_EQ(g->steps, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(g->target.Get(), t->Find("Lid/Handle"));
  EXPECT_EQ(g->partner.Get(), t->Find("Lid")->GetComponent<Gadget>());
  // Lid's own partner is the empty path, and it leads to the crate. Reference paths therefore
  // start at the root of the file, not at the object that holds them.
  EXPECT_EQ(t->Find("Lid")->GetComponent<Gadget>()->partner.Get(), g);
  ASSERT_TRUE(g->effect);
  EXPECT_EQ(g->effect->GetName(), "Spark");
  EXPECT_FALSE(t->Find("Lid/Handle")->IsActiveSelf());
  // The same pointer on a second load shows that the template is kept, not built again.
  EXPECT_EQ(resources.LoadTemplate("Props/Crate").value, t);  // loaded once

  SceneObject* live = world->Instantiate(*t);
  auto* lg = live->GetComponent<Gadget>();
  EXPECT_EQ(lg->awakeCount, 1);
  // The copy's reference must lead to its own handle. If it still led to the template's, live
  // objects would act on the template.
  EXPECT_EQ(lg->target.Get(), live->Find("Lid/Handle"));
  EXPECT_EQ(lg->effect.Get(), g->effect.Get());  // outside the tree: unchanged
}

TEST_F(ContentTest, NestedTemplatesWithOverrides) {
  Write("Props/Can.json", R"({"components": [{"type": "Gadget", "count": 1}],
                              "children": [{"name": "Label", "components": [{"type": "Gadget"}]}]})");
  // Keys under "overrides" are paths inside the nested template, with "" for its root. Below each
  // path come object settings such as "active", or a component type with the fields to change.
  Write("Rooms/Kitchen.json", R"({"children": [
      {"template": "Props/Can", "name": "Can A", "position": [2, 0, 0]},
      {"template": "Props/Can", "name": "Can B",
       "overrides": {"": {"Gadget": {"count": 5, "partner": "Can A"}},
                     "Label": {"active": false, "Gadget": {"label": "soup"}}}}]})");
  Loaded<SceneObject*> room = resources.LoadTemplate("Rooms/Kitchen");
  ASSERT_TRUE(room) << room.error;
  SceneObject* a = room.value->Find("Can A");
  SceneObject* b = room.value->Find("Can B");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->GetTransform().GetLocalPosition(), (Vec3{2, 0, 0}));
  EXPECT_EQ(a->GetComponent<Gadget>()->count, 1);
  EXPECT_EQ(b->GetComponent<Gadget>()->count, 5);
  // Can A is a sibling of Can B, so a reference in an override is looked up from the root of the
  // room, not from the overridden object or its template.
  EXPECT_EQ(b->GetComponent<Gadget>()->partner.Get(), a->GetComponent<Gadget>());
  EXPECT_FALSE(b->Find("Label")->IsActiveSelf());
  EXPECT_EQ(b->Find("Label")->GetComponent<Gadget>()->label, "soup");
  // Overrides change only the nested copy: Can B has a count of 5, while the Props/Can template
  // keeps its 1.
  EXPECT_EQ(resources.LoadTemplate("Props/Can").value->GetComponent<Gadget>()->count, 1);
}

struct BrokenCase {
  std::string name;
  std::string text;
  std::vector<std::string> mentions;  // each must appear in the error
};

// TestWithParam would bring in a second ::testing::Test base beside the one from ContentTest, so
// only the parameter interface is added.
class BrokenContentTest : public ContentTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenContentTest, IsRefusedWithFileObjectAndField) {
  const BrokenCase& c = GetParam();
  // Needed by the TemplateCycle case, and harmless to the others because they never refer to it.
  Write("Props/Self.json", R"({"children": [{"template": "Props/Self"}]})");
  Write("Broken/Case.json", c.text);
  const size_t before = world->ObjectCount();
  Loaded<SceneObject*> t = resources.LoadTemplate("Broken/Case");
  ASSERT_FALSE(t);
  for (const std::string& m : c.mentions)
    EXPECT_NE(t.error.find(m), std::string::npos) << t.error;
  EXPECT_EQ(world->ObjectCount(), before);  // nothing half-built is left behind
}

// The misspelt keys "cuont" and "postion" are the point of their cases and must stay misspelt. A
// reference can fail in two ways with different messages: the path leads nowhere, or it finds an
// object that lacks the wanted component.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenContentTest,
    ::testing::Values(
        BrokenCase{"BadJson", R"({"name": "x",)", {"Case.json", "not valid JSON"}},
        BrokenCase{
            "UnknownComponent",
            R"({"name": "Box", "children": [{"name": "Lid", "components": [{"type": "Nope"}]}]})",
            {"Case.json", "Box/Lid", "unknown component \"Nope\""}},
        BrokenCase{"UnknownField",
                   R"({"name": "Box", "components": [{"type": "Gadget", "cuont": 1}]})",
                   {"Box", "Gadget.cuont", "unknown field"}},
        BrokenCase{"WrongType",
                   R"({"name": "Box", "components": [{"type": "Gadget", "count": "three"}]})",
                   {"Box", "Gadget.count", "expected a whole number"}},
        BrokenCase{
            "WrongNestedType",
            R"({"name": "Box", "components": [{"type": "Gadget", "blast": {"Radius": true}}]})",
            {"Gadget.blast.Radius", "expected a number"}},
        BrokenCase{"BadEnum",
                   R"({"name": "Box", "components": [{"type": "Gadget", "mode": "Warp"}]})",
                   {"Gadget.mode", "Warp", "Slow, Fast"}},
        BrokenCase{"DanglingReference",
                   R"({"name": "Box", "components": [{"type": "Gadget", "target": "Lid/Handle"}]})",
                   {"Box", "Gadget.target", "dangling reference \"Lid/Handle\""}},
        BrokenCase{
            "MissingComponentAtReference",
            R"({"name": "Box", "children": [{"name": "Lid"}], "components": [{"type": "Gadget", "partner": "Lid"}]})",
            {"Gadget.partner", "\"Lid\" has no Gadget"}},
        BrokenCase{"MissingTemplate",
                   R"({"name": "Box", "children": [{"template": "Props/Nothing"}]})",
                   {"Box", "Props/Nothing"}},
        BrokenCase{"TemplateCycle",
                   R"({"name": "Box", "children": [{"template": "Props/Self"}]})",
                   {"refers back to itself"}},
        BrokenCase{"UnsafePath",
                   R"({"name": "Box", "children": [{"template": "../../etc/passwd"}]})",
                   {"not a valid resource path"}},
        BrokenCase{"BadLayer", R"({"name": "Box", "layer": 40})", {"Box", "layer"}},
        BrokenCase{
            "UnknownKey", R"({"name": "Box", "postion": [0, 0, 0]})", {"unknown key \"postion\""}}),
    [](const ::testing::TestParamInfo<BrokenCase>& p) { return p.param.name; });

TEST_F(ContentTest, ScenesFromContentFilesLoadByNameAndIndex) {
  // Position in this list is the scene's index: Room is 0 and Menu is 1, which LoadScene(1) relies
  // on below.
  Write("Scenes/build.json", R"({"scenes": ["Room", "Menu"]})");
  // Controller points into Rig, a separate root object, so in a scene the first part of a
  // reference path names one of the scene's roots.
  Write("Scenes/Room.json", R"({"objects": [
      {"name": "Rig", "children": [{"name": "Camera"}]},
      {"name": "Controller", "components": [{"type": "Gadget", "target": "Rig/Camera"}]}]})");
  Write("Scenes/Menu.json", R"({"objects": [{"name": "Title"}]})");
  const Status scenes = resources.RegisterScenes();
  ASSERT_TRUE(scenes) << scenes.error;
  ASSERT_TRUE(world->GetScenes().LoadSceneNow("Room"));
  SceneObject* controller = world->FindObject("Controller");
  ASSERT_NE(controller, nullptr);
  auto* g = controller->GetComponent<Gadget>();
  EXPECT_EQ(g->awakeCount, 1);
  EXPECT_EQ(g->target.Get(), world->FindObject("Rig")->Find("Camera"));
  // The reference must lead to the live camera that was created with the scene, not to a
  // template's.
  EXPECT_FALSE(g->target->IsTemplate());
  EXPECT_TRUE(world->GetScenes().LoadScene(1));
  // Unlike LoadSceneNow, whose objects are looked up straight away, LoadScene is given a step
  // before the old scene is expected to be gone.
  world.Step();
  EXPECT_EQ(world->FindObject("Controller"), nullptr);
  EXPECT_NE(world->FindObject("Title"), nullptr);
}

TEST_F(ContentTest, TextResources) {
  Write("Localisation/English.json", R"({"HELLO": "Hello"})");
  // Text comes back exactly as written, without being parsed, even when it happens to be JSON.
  EXPECT_EQ(resources.LoadText("Localisation/English").value_or(""), R"({"HELLO": "Hello"})");
  EXPECT_FALSE(resources.LoadText("Localisation/Klingon"));
  // Paths that climb out of the root or start at the file system's root give no text, just as a
  // missing file does.
  EXPECT_FALSE(resources.LoadText("../outside"));
  EXPECT_FALSE(resources.LoadText("/etc/passwd"));
}

}  // namespace
}  // namespace engine::testing
