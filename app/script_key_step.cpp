/*
 * Adds the "key" step, which queues one key going down or up through the engine's input. The check
 * and the run function share KeyNamed, so a name that passes the check also resolves when the step
 * runs. Key steps do not end the frame's batch: a "down" and an "up" due at the same time are
 * queued in the same frame, so a key to be held needs a later "at" on its "up".
 */
#include "app/script_key_step.h"

#include <optional>
#include <string>
#include <string_view>

#include "app/script.h"
#include "engine/input/input.h"

namespace Brakkon::app {

namespace {
// Matches the exact spelling, case included: "space" is found, "Space" gives nullopt and the
// script is refused.
std::optional<engine::Key> KeyNamed(std::string_view name) {
  using engine::Key;
  struct Named {
    std::string_view name;
    Key key;
  };
  static constexpr Named kKeys[] = {
      {"left", Key::Left},     {"right", Key::Right}, {"up", Key::Up},  {"down", Key::Down},
      {"a", Key::A},           {"d", Key::D},         {"w", Key::W},    {"e", Key::E},
      {"s", Key::S},           {"b", Key::B},         {"r", Key::R},    {"space", Key::Space},
      {"escape", Key::Escape}, {"1", Key::Num1},      {"2", Key::Num2}, {"3", Key::Num3},
      {"4", Key::Num4},        {"5", Key::Num5}};
  for (const Named& k : kKeys)
    if (k.name == name) return k.key;
  return std::nullopt;
}
}  // namespace

void AddKeyScriptStep(ScriptRunner& runner) {
  runner.AddKind(
      "key",
      {[](const engine::ContentNode& step) -> std::string {
         const auto name = step.Find("name").AsString();
         if (!name || !KeyNamed(*name))
           return "needs \"name\", a key as SDL names it in lower case (left, space, b, ...)";
         const auto state = step.Find("state").AsString();
         if (!state || (*state != "down" && *state != "up"))
           return "needs \"state\": \"down\" or \"up\"";
         return "";
       },
       [](ScriptRunner& r, const engine::ContentNode& step) {
         const engine::Key key = *KeyNamed(*step.Find("name").AsString());
         // The check admits only "down" and "up", so anything other than "down" here means up.
         r.GetEngine().GetInput().QueueKey(key, *step.Find("state").AsString() == "down");
       }});
}

}  // namespace Brakkon::app
