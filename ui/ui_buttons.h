#pragma once
// The simple buttons: each only announces its press through a static event of its class.
//
//   UIResetButton        onResetButtonE ()             no click sound
//   UIRoomButton         onRoomSelectedE (room)        resets gravity first, no click sound
//   UIButtonSceneLoader  onButtonPressedE (scene)      click
//   UIButtonExit         onButtonPressedE ()           click
//   UIButtonAudio        onAudioModifiedE ()           click, then shows the new sound state
//   UIButtonExternal     onButtonPressedE (link)       click

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/event.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "ui/scene_name.h"
#include "ui/ui_button.h"
#include "world/room_data.h"

namespace Brakkon {

class UIResetButton : public ::UIButton {
  BRAKKON_COMPONENT(UIResetButton)

 public:
  static inline engine::Event<> onResetButtonE;
  /// Announces the reset only: the base is not called, so the reset makes no click.
  void OnButtonPressed() override;
};

class UIRoomButton : public ::UIButton {
  BRAKKON_COMPONENT(UIRoomButton)

 public:
  static inline engine::Event<const RoomData&> onRoomSelectedE;
  /// The room this button selects.
  RoomData Room;

  template <class F>
  static void DeclareFields(F& f) {
    f("Room", &UIRoomButton::Room);
  }
  void OnButtonPressed() override { OnRoomButtonPressed(); }
  /// Resets gravity through the scene's gravity controller, then announces the room.
  void OnRoomButtonPressed();
};

class UIButtonSceneLoader : public ::UIButton {
  BRAKKON_COMPONENT(UIButtonSceneLoader)

 public:
  static inline engine::Event<SceneName> onButtonPressedE;
  SceneName sceneName = SceneName::Brakkon;

  template <class F>
  static void DeclareFields(F& f) {
    f("sceneName", &UIButtonSceneLoader::sceneName);
  }
  void OnButtonPressed() override;
};

class UIButtonExit : public ::UIButton {
  BRAKKON_COMPONENT(UIButtonExit)

 public:
  static inline engine::Event<> onButtonPressedE;
  void OnButtonPressed() override;
};

/// The places a link button opens (through the phone's browser service).
enum class ExternalLink : int32_t {
  Twitter = 0,
  YouTube = 1,
  Discord = 2,
  Privacy = 3,
  AppStore = 4
};

class UIButtonExternal : public ::UIButton {
  BRAKKON_COMPONENT(UIButtonExternal)

 public:
  static inline engine::Event<ExternalLink> onButtonPressedE;
  ExternalLink externalLink = ExternalLink::Privacy;
  void OnButtonPressed() override;
};

class UIButtonAudio : public ::UIButton {
  BRAKKON_COMPONENT(UIButtonAudio)

 public:
  static inline engine::Event<> onAudioModifiedE;
  engine::Ref<engine::SceneObject> _audioTextOn;
  engine::Ref<engine::SceneObject> _audioTextOff;
  engine::Ref<engine::Image> _audioIcon;
  engine::SpritePtr _audioOn;
  engine::SpritePtr _audioOff;

  void Start() override;
  void OnButtonPressed() override;
  /// Shows the on or off state from the master volume (any volume above 0 is on).
  void SetAudioText();
};

}  // namespace Brakkon
