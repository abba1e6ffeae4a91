// The list of enabled renderers: switching renderers off leaves holes that are closed when
// the list is read, keeping the order in which the rest were enabled.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/render_registry.h"

namespace engine {
namespace {

std::vector<std::string> EnabledNames() {
  std::vector<std::string> names;
  for (const Renderer* r : RenderRegistry::Get().Renderers())
    names.push_back(r->GetSceneObject().GetName());
  return names;
}

struct RegistryCase {
  const char* name;
  // Applied in order to objects a..e (all enabled at first): 'off', 'on' or 'gone'.
  std::vector<std::pair<char, std::string>> changes;
  std::vector<std::string> expected;
};

class RenderRegistryTest : public ::testing::TestWithParam<RegistryCase> {};

TEST_P(RenderRegistryTest, KeepsTheOrderOfEnablingThroughHoles) {
  Engine engine;
  std::vector<SceneObject*> objects;
  for (char name = 'a'; name <= 'e'; ++name) {
    SceneObject* o = engine.CreateObject(std::string(1, name));
    o->AddComponent<MeshRenderer>();
    objects.push_back(o);
  }
  ASSERT_EQ(EnabledNames(), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
  for (const auto& [object, change] : GetParam().changes) {
    SceneObject* o = objects[static_cast<size_t>(object - 'a')];
    if (change == "off") o->SetActive(false);
    if (change == "on") o->SetActive(true);
    if (change == "gone") engine.DestroyImmediate(o);
  }
  EXPECT_EQ(EnabledNames(), GetParam().expected);
  // Read twice: the same list.
  EXPECT_EQ(EnabledNames(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, RenderRegistryTest,
    ::testing::Values(RegistryCase{"OneOff", {{'b', "off"}}, {"a", "c", "d", "e"}},
                      RegistryCase{"AllOffThenBackInAnotherOrder",
                                   {{'a', "off"},
                                    {'b', "off"},
                                    {'c', "off"},
                                    {'d', "off"},
                                    {'e', "off"},
                                    {'d', "on"},
                                    {'a', "on"}},
                                   {"d", "a"}},
                      RegistryCase{"OffAndOnAgainGoesLast",
                                   {{'a', "off"}, {'a', "on"}},
                                   {"b", "c", "d", "e", "a"}},
                      RegistryCase{"DestroyedWhileEnabledOrOff",
                                   {{'c', "gone"}, {'e', "off"}, {'e', "gone"}},
                                   {"a", "b", "d"}},
                      RegistryCase{"OnTwiceIsListedOnce",
                                   {{'b', "on"}, {'b', "off"}, {'b', "on"}, {'b', "on"}},
                                   {"a", "c", "d", "e", "b"}}),
    [](const ::testing::TestParamInfo<RegistryCase>& param) { return param.param.name; });

}  // namespace
}  // namespace engine
