/*
 * Loads small JSON interfaces whose controls name a target object, a method and an argument, then
 * operates the controls and checks which methods ran. Panel plays the game code: its methods
 * append a line to a log, so the order and arguments of calls compare as text. The fixture
 * registers those methods by name, Load turns a control's JSON into a live Hud, and Log returns
 * the log of that Hud's Logic object. Registration must come before a load, because unknown names
 * are refused there.
 */
#include <gtest/gtest.h>

#include "engine/content/content_loader.h"
#include "engine/core/log.h"
#include "engine/ui/pointer_events.h"
#include "engine/ui/slider.h"
#include "engine/ui/toggle.h"
#include "tests/engine/ui/ui_fixture.h"

namespace engine::testing {
namespace {

// A game-side component whose methods content files wire to interface events.
class Panel : public Component {
  BRAKKON_COMPONENT(Panel)

 public:
  std::vector<std::string> log;
  void Reset() { log.push_back("Reset"); }
  void SetGravity(float v) { log.push_back("SetGravity " + std::to_string(v)); }
  void SetLevel(int v) { log.push_back("SetLevel " + std::to_string(v)); }
  void Show(bool v) { log.push_back(std::string("Show ") + (v ? "on" : "off")); }
  void Open(const std::string& v) { log.push_back("Open " + v); }
  void Pick(SceneObject* o) { log.push_back("Pick " + (o ? o->GetName() : std::string("none"))); }
  // Registered once, as &Panel::Pressed. A call through a pointer to a virtual member runs the
  // override of the actual object, so LoudPanel needs no registration of its own method.
  virtual void Pressed() { log.push_back("Panel.Pressed"); }
};

class LoudPanel final : public Panel {
  BRAKKON_COMPONENT(LoudPanel)

 public:
  void Pressed() override { log.push_back("LoudPanel.Pressed"); }
};

class UiWiringTest : public UiFixture {
 protected:
  // Runs for each test, so the same names are registered again when several tests share a process.
  // The base fixture's canvas is switched off to leave the taps to the loaded Hud.
  UiWiringTest() {
    RegisterUiComponents();
    ComponentTypes::Register<Panel>();
    ComponentTypes::Register<LoudPanel>();
    UiActions::Register<Panel>("Reset", &Panel::Reset);
    UiActions::Register<Panel>("SetGravity", &Panel::SetGravity);
    UiActions::Register<Panel>("SetLevel", &Panel::SetLevel);
    UiActions::Register<Panel>("Show", &Panel::Show);
    UiActions::Register<Panel>("Open", &Panel::Open);
    UiActions::Register<Panel>("Pick", &Panel::Pick);
    UiActions::Register<Panel>("Pressed", &Panel::Pressed);
    canvasObject->SetActive(false);
  }

  // Puts the given component JSON on a Control covering x 100 to 500 and y 100 to 140, so the taps
  // at (150, 120) land on it. The text must hold at least one component, since a comma precedes
  // it. A failed load is recorded as a test failure and returns null, which callers must check.
  SceneObject* Load(const std::string& controls) {
    const std::string json = R"({"name": "Hud", "layer": 5,
      "components": [{"type": "RectTransform"},
                     {"type": "Canvas", "scaleMode": "ConstantPixelSize"}],
      "children": [{"name": "Logic", "components": [{"type": "Panel"}]},
                   {"name": "Loud", "components": [{"type": "LoudPanel"}]},
                   {"name": "Control", "layer": 5, "components": [
                     {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
                      "pivot": [0, 0], "anchoredPosition": [100, 100], "sizeDelta": [400, 40]},
                     {"type": "Image"}, )" +
                             controls + "]}]}";
    Loaded<SceneObject*> t =
        LoadTemplateFromText(world.GetEngine(), nullptr, json, "wired.json", "Hud");
    EXPECT_TRUE(t) << t.error;
    if (!t) return nullptr;
    SceneObject* hud = world->Instantiate(*t.value, nullptr, true);
    world.Step();
    return hud;
  }
  // Needs Logic to exist still; the test that destroys it reads Loud's log instead. In these tests
  // a call to Log means this helper, while Log::SetSink finds the logging class, because a name
  // before :: is looked up only among types and namespaces.
  std::vector<std::string>& Log(SceneObject* hud) {
    return hud->Find("Logic")->GetComponent<Panel>()->log;
  }
};

TEST_F(UiWiringTest, ButtonRunsItsWiredCallsInOrderBeforeCodeListeners) {
  // A method may be written with its type, as in Panel.SetGravity, or bare. The key holding the
  // argument matches the parameter's type, and Reset takes none.
  SceneObject* hud = Load(R"({"type": "Button", "onClick": [
      {"target": "Logic", "method": "Panel.SetGravity", "float": 0.5},
      {"target": "Logic", "method": "SetLevel", "int": 3},
      {"target": "Logic", "method": "Open", "string": "Discord"},
      {"target": "Logic", "method": "Pick", "object": "Control"},
      {"target": "Logic", "method": "Reset"}]})");
  ASSERT_TRUE(hud);
  auto* button = hud->Find("Control")->GetComponent<Button>();
  button->onClick.Subscribe([&] { Log(hud).push_back("code listener"); });
  world.Tap({150, 120}, true);
  EXPECT_EQ(Log(hud), (std::vector<std::string>{"SetGravity 0.500000", "SetLevel 3", "Open Discord",
                                                "Pick Control", "Reset", "code listener"}));
}

TEST_F(UiWiringTest, VirtualMethodsRunTheirMostDerivedOverride) {
  SceneObject* hud =
      Load(R"({"type": "Button", "onClick": [{"target": "Loud", "method": "Pressed"}]})");
  ASSERT_TRUE(hud);
  world.Tap({150, 120}, true);
  EXPECT_EQ(hud->Find("Loud")->GetComponent<Panel>()->log,
            (std::vector<std::string>{"LoudPanel.Pressed"}));
}

TEST_F(UiWiringTest, DynamicCallsReceiveTheSliderValueOrTheToggleState) {
  SceneObject* hud = Load(R"({"type": "Slider", "minValue": -1, "maxValue": 2, "value": 1,
      "onValueChanged": [{"target": "Logic", "method": "SetGravity", "dynamic": true},
                         {"target": "Logic", "method": "SetGravity", "float": 9}]})");
  ASSERT_TRUE(hud);
  // The value starts at 1, so 0 is a change, and it lies inside -1 to 2. The dynamic call gets the
  // new value, the other its fixed 9. Exactly two entries also show that loading the initial value
  // called nothing.
  hud->Find("Control")->GetComponent<Slider>()->SetValue(0);
  EXPECT_EQ(Log(hud), (std::vector<std::string>{"SetGravity 0.000000", "SetGravity 9.000000"}));

  SceneObject* hud2 = Load(R"({"type": "Toggle",
      "onValueChanged": [{"target": "Logic", "method": "Show", "dynamic": true}]})");
  ASSERT_TRUE(hud2);
  world.Tap({150, 120}, true);
  EXPECT_EQ(Log(hud2), (std::vector<std::string>{"Show on"}));
}

TEST_F(UiWiringTest, PointerNotificationsCanBeWired) {
  SceneObject* hud = Load(R"({"type": "PointerEvents",
      "onPointerDown": [{"target": "Logic", "method": "Show", "bool": true}],
      "onPointerUp": [{"target": "Logic", "method": "Show", "bool": false}]})");
  ASSERT_TRUE(hud);
  world.Tap({150, 120}, true);
  EXPECT_EQ(Log(hud), (std::vector<std::string>{"Show on", "Show off"}));
}

TEST_F(UiWiringTest, CopiesCallTheirOwnTargets) {
  SceneObject* hud =
      Load(R"({"type": "Button", "onClick": [{"target": "Logic", "method": "Reset"}]})");
  ASSERT_TRUE(hud);
  SceneObject* copy = world->Instantiate(*hud);
  // Both Huds cover the same spot, so the original is switched off to let the tap reach the copy.
  // Its empty log then shows that the copied call goes to the copy's own Logic.
  hud->SetActive(false);
  world.Step();
  world.Tap({150, 120}, true);
  EXPECT_TRUE(Log(hud).empty());
  EXPECT_EQ(Log(copy), (std::vector<std::string>{"Reset"}));
}

TEST_F(UiWiringTest, CallWhoseTargetIsGoneIsSkippedWithAWarning) {
  SceneObject* hud = Load(R"({"type": "Button", "onClick": [
      {"target": "Logic", "method": "Reset"}, {"target": "Loud", "method": "Pressed"}]})");
  ASSERT_TRUE(hud);
  world->Destroy(*hud->Find("Logic"));
  world.Step();
  // Static storage lets the lambda below reach it without a capture. It outlives the test body, so
  // it is cleared in case the test repeats in one process.
  static std::vector<std::string> warnings;
  warnings.clear();
  Log::SetSink(
      [](Log::Level level, std::string_view line, void*) {
        if (level == Log::Level::Warning) warnings.emplace_back(line);
      },
      nullptr);
  world.Tap({150, 120}, true);
  // Reset before the assertions, because a failed ASSERT returns early and would leave the sink
  // installed for later tests.
  Log::SetSink(nullptr, nullptr);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Reset"), std::string::npos) << warnings[0];
  EXPECT_EQ(hud->Find("Loud")->GetComponent<Panel>()->log,
            (std::vector<std::string>{"LoudPanel.Pressed"}))
      << "the remaining calls still run";
}

TEST_F(UiWiringTest, UnknownOrMissingMethodIsRefusedAtLoad) {
  struct Case {
    const char* control;
    const char* mention;
  };
  // In order: an unregistered name, a known method under an unknown type, no method at all, and a
  // target the template does not contain. The error must mention the culprit as well as the file.
  const Case cases[] = {
      {R"({"type": "Button", "onClick": [{"target": "Logic", "method": "Explode"}]})",
       "unknown method \"Explode\""},
      {R"({"type": "Button", "onClick": [{"target": "Logic", "method": "Toaster.Reset"}]})",
       "Toaster.Reset"},
      {R"({"type": "Button", "onClick": [{"target": "Logic"}]})", "needs a \"method\""},
      {R"({"type": "Button", "onClick": [{"target": "Nowhere", "method": "Reset"}]})", "Nowhere"},
  };
  for (const Case& c : cases) {
    const std::string json = std::string(R"({"name": "Hud", "children": [
        {"name": "Logic", "components": [{"type": "Panel"}]},
        {"name": "Control", "components": [{"type": "RectTransform"}, )") +
                             c.control + "]}]}";
    // Load cannot be used here, since it counts a refused template as a test failure.
    Loaded<SceneObject*> t =
        LoadTemplateFromText(world.GetEngine(), nullptr, json, "wired.json", "Hud");
    ASSERT_FALSE(t) << c.control;
    EXPECT_NE(t.error.find(c.mention), std::string::npos) << t.error;
    EXPECT_NE(t.error.find("wired.json"), std::string::npos) << t.error;
  }
}

}  // namespace
}  // namespace engine::testing
