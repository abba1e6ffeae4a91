/*
 * Turns presses into static events, with the room, scene or link as argument where there is one.
 * The overrides that call the plain base do so first, so its event precedes their own. The audio
 * button also redraws itself from the master volume.
 */
#include "ui/ui_buttons.h"

#include "engine/audio/audio_system.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"
#include "services/localisation_controller.h"
#include "world/gravity_controller.h"

namespace Brakkon {

void UIResetButton::OnButtonPressed() {
  onResetButtonE.Raise();
}

void UIRoomButton::OnRoomButtonPressed() {
  // Gravity is reset before the room is announced; without a controller the room is announced all
  // the same.
  if (GravityController* gravity = GetEngine().FindObjectOfType<GravityController>())
    gravity->ResetRoom();
  onRoomSelectedE.Raise(Room);
}

void UIButtonSceneLoader::OnButtonPressed() {
  ::UIButton::OnButtonPressed();
  onButtonPressedE.Raise(sceneName);
}

void UIButtonExit::OnButtonPressed() {
  ::UIButton::OnButtonPressed();
  onButtonPressedE.Raise();
}

void UIButtonExternal::OnButtonPressed() {
  ::UIButton::OnButtonPressed();
  onButtonPressedE.Raise(externalLink);
}

void UIButtonAudio::Start() {
  ::UIButton::Start();
  SetAudioText();
}

void UIButtonAudio::OnButtonPressed() {
  ::UIButton::OnButtonPressed();
  onAudioModifiedE.Raise();
  // Read after the event, so that a volume changed by a listener during it is shown.
  SetAudioText();
}

void UIButtonAudio::SetAudioText() {
  engine::AudioSystem* audio = engine::AudioSystem::Current();
  // A missing audio system counts as on.
  const bool on = !audio || audio->Device().MasterVolume() > 0.0f;
  if (engine::Image* icon = _audioIcon.Get()) icon->sprite = on ? _audioOn : _audioOff;
  if (engine::SceneObject* text = _audioTextOn.Get()) text->SetActive(on);
  if (engine::SceneObject* text = _audioTextOff.Get()) {
    text->SetActive(!on);
    if (!on)
      if (auto* localised = text->GetComponent<Quillmoor::UILocalisedText>())
        localised->UpdateLocale();
  }
  // Start also comes through here, so the state is logged once at start and again on each press.
  engine::EventLog::Write("sound_enabled", {{"on", on}});
}

}  // namespace Brakkon
