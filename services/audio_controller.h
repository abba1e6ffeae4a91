#pragma once
// AudioController: the game's one sound service. Every gameplay one-shot goes through
// PlaySound, which caps how many low-priority sounds may start in one frame, picks the
// output source by priority and varies the pitch (bent by the time scale). It also moves
// the mixer between its normal and open-space snapshots, mutes the game, clicks for
// buttons and silences everything on a room reset.
//
//   AudioController::Controller->PlaySound(_data.shotSound, 2, 1.0f, false);
//
// The output sources are engine::AudioSources on the running engine::AudioSystem's device,
// made when the component wakes; with no AudioSystem the service plays nothing (and still
// counts). Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "destruction/object_properties.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_clip_field.h"
#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/math/vec.h"

namespace engine {
class AudioSource;
class AudioDevice;
}  // namespace engine

namespace Brakkon {

/// How one output source of the service is set up in a content file:
/// {"group": "Weapons", "clip": "button_click", "volume": 1}.
struct AudioSourceSetup {
  /// The mixer group the source is routed through (Master if the mixer has none of that name).
  std::string group = "SFX";
  /// The source's own clip (used by Play(); one-shots bring their own).
  engine::AudioClipHandle clip;
  /// The source's volume, 0..1.
  float volume = 1;

  template <class F>
  static void DeclareFields(F& f) {
    f("group", &AudioSourceSetup::group);
    f("clip", &AudioSourceSetup::clip);
    f("volume", &AudioSourceSetup::volume);
  }
};

class AudioController : public engine::Component {
  BRAKKON_COMPONENT(AudioController)

 public:
  /// The instance every caller uses: set when a controller is created (the last one created
  /// wins). Cleared when that controller is destroyed, so it never points at a dead one.
  static inline engine::Ref<AudioController> Controller;

  /// Sounds PlaySound has started since the last late step.
  static int SoundsForFrame() { return _soundsForFrame; }
  /// How many sounds of priority 1 or less may start in one frame.
  static constexpr int kSoundsPerFrame = 5;

  /// The normal mix of the room (a snapshot name of the mixer).
  std::string standard = "standard";
  /// The mix once the room has been opened to space.
  std::string openSpace = "openSpace";

  AudioController();
  ~AudioController() override;

  /// Plays `audioclip` once on the source for `priority` (1: destruction and contacts, 2:
  /// weapons). Priority 1 or less is dropped once five sounds started this frame; priority 2
  /// and above always plays. `volume` is clamped to 0..1. The source's pitch becomes the time
  /// scale (`forcePitch`) or a random 0.85..1.15 times it. An empty clip still counts; a
  /// priority with no source counts and plays nothing.
  void PlaySound(const engine::AudioClipHandle& audioclip, int priority, float volume,
                 bool forcePitch);
  /// Plays the impact sound of `material` at volume `value` with priority 1. A material
  /// outside the table plays nothing and does not count. `position` is not used.
  void PlayMaterialSound(ObjectProperties::ObjectMaterialProperty material, float value,
                         engine::Vec3 position);
  /// Restarts the button source's own clip. Does not count towards the frame allowance.
  void PlayButtonSound();
  /// Stops every output source in order (not the button source).
  void StopSounds();
  /// Master volume: exactly 1 becomes 0, anything else becomes 1. Not stored.
  void ToggleMute();
  /// Moves the mixer to the `openSpace` snapshot over 2 seconds.
  void OpenSpaceSound();
  /// Moves the mixer to the `standard` snapshot at once.
  void SetDefaultSound();
  /// Sets every output source's pitch to the time scale (`value` is ignored).
  void ChangePitchSlowmo(bool value);

  /// The clip `material` plays, or nullptr for a material outside the table.
  const engine::AudioClipHandle* MaterialClip(
      ObjectProperties::ObjectMaterialProperty material) const;
  /// The live output source for `priority`, or nullptr (no such entry, or no audio system).
  engine::AudioSource* Source(int priority) const;
  engine::AudioSource* ButtonSource() const { return _button.get(); }
  int SourceCount() const { return static_cast<int>(_sources.size()); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void OnDestroy() override;

  template <class F>
  static void DeclareFields(F& f) {
    f("standard", &AudioController::standard);
    f("openSpace", &AudioController::openSpace);
    f("_audioSources", &AudioController::_audioSources);
    f("_buttonSource", &AudioController::_buttonSource);
    f("_rockSound", &AudioController::_rockSound);
    f("_woodSound", &AudioController::_woodSound);
    f("_woodFloorSound", &AudioController::_woodFloorSound);
    f("_glassSound", &AudioController::_glassSound);
    f("_lightMetalSound", &AudioController::_lightMetalSound);
    f("_dummySound", &AudioController::_dummySound);
    f("_metalSound", &AudioController::_metalSound);
    f("_barrelSound", &AudioController::_barrelSound);
    f("_plasticSound", &AudioController::_plasticSound);
    f("_wallSound", &AudioController::_wallSound);
    f("_cereal", &AudioController::_cereal);
    f("_trolley", &AudioController::_trolley);
    f("_melon", &AudioController::_melon);
    f("_card", &AudioController::_card);
    f("_can", &AudioController::_can);
    f("_juice", &AudioController::_juice);
    f("_pipe", &AudioController::_pipe);
    f("_window", &AudioController::_window);
  }

 private:
  void MakeSources();
  /// The device the sources play on (the running AudioSystem's), or nullptr.
  engine::AudioDevice* Device() const;

  static inline int _soundsForFrame = 0;

  /// Output sources by priority (at least three; the game uses 1 and 2).
  std::vector<AudioSourceSetup> _audioSources{
      {"SFX", nullptr, 1}, {"Impacts", nullptr, 1}, {"Weapons", nullptr, 1}};
  AudioSourceSetup _buttonSource{"UI", nullptr, 1};

  engine::AudioClipHandle _rockSound, _woodSound, _woodFloorSound, _glassSound, _lightMetalSound,
      _dummySound, _metalSound, _barrelSound, _plasticSound, _wallSound, _cereal, _trolley, _melon,
      _card, _can, _juice, _pipe, _window;

  std::vector<std::unique_ptr<engine::AudioSource>> _sources;
  std::unique_ptr<engine::AudioSource> _button;
};

}  // namespace Brakkon
