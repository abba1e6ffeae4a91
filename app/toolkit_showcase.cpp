/*
 * Carries out the operations that the showcase's widgets call by name. RegisterActions ties each
 * name to a method, and the methods report through Say, which updates the status line and writes
 * an event. Widget references may be empty: the missing part is skipped and the rest still
 * happens.
 */
#include "app/toolkit_showcase.h"

#include <cstdio>

#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/core/event_log.h"
#include "engine/ui/ui_actions.h"

namespace Brakkon::app {

ToolkitShowcase::ToolkitShowcase() = default;
ToolkitShowcase::~ToolkitShowcase() = default;

void ToolkitShowcase::RegisterActions() {
  engine::UiActions::Register<ToolkitShowcase>("PlaySound", &ToolkitShowcase::PlaySound);
  engine::UiActions::Register<ToolkitShowcase>("SetFill", &ToolkitShowcase::SetFill);
  engine::UiActions::Register<ToolkitShowcase>("SetLights", &ToolkitShowcase::SetLights);
  engine::UiActions::Register<ToolkitShowcase>("Say", &ToolkitShowcase::Say);
}

void ToolkitShowcase::PlaySound() {
  engine::AudioSystem* audio = engine::AudioSystem::Current();
  // Without audio the button does nothing at all: no status line and no event.
  if (!audio) return;
  if (!_source) _source = std::make_unique<engine::AudioSource>(audio->Device(), "UI");
  _source->PlayOneShot(audio->Sounds().Find(sound), 1.0f);
  engine::EventLog::Write("sound", {{"clip", sound}, {"priority", 2}, {"played", true}});
  Say("Played \"" + sound + "\"");
}

void ToolkitShowcase::SetFill(float amount) {
  if (engine::Image* bar = fillBar.Get()) bar->SetFillAmount(amount);
  char line[64];
  // Adding 0.5 before the cast rounds to the nearest percent: 0.426 becomes 43.1 and shows as 43.
  std::snprintf(line, sizeof line, "Power %d%%", static_cast<int>(amount * 100 + 0.5f));
  Say(line);
}

void ToolkitShowcase::SetLights(bool on) {
  Say(on ? "Lights on" : "Lights off");
}

void ToolkitShowcase::Say(const std::string& message) {
  if (engine::Text* t = status.Get()) t->text = message;
  // Written even when there is no status text to update.
  engine::EventLog::Write("showcase", {{"status", message}});
}

}  // namespace Brakkon::app
