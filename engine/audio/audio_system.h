#pragma once
// The audio module's place in the frame loop: owns the output device and the game's sounds,
// and after each frame's late step advances the mixer (snapshot transitions run in real time,
// so slow motion does not stretch them) and frees finished voices.

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/sound_library.h"
#include "engine/core/engine.h"

namespace engine {

class AudioSystem final : public EngineSystem {
 public:
  /// Opens the output and loads every recipe of `soundFolder` and its mixer.json (groups and
  /// snapshots). Problems with single files are logged and appended to `warnings`; the
  /// system is still made. Returns nullptr (with `error`) only if no output could be opened,
  /// which the Auto backend never does.
  static std::unique_ptr<AudioSystem> Create(const AudioDeviceOptions& options,
                                             const std::string& soundFolder, std::string& error,
                                             std::vector<std::string>* warnings = nullptr);
  explicit AudioSystem(std::unique_ptr<AudioDevice> device);
  ~AudioSystem() override;

  AudioDevice& Device() { return *_device; }
  AudioMixer& Mixer() { return _device->Mixer(); }
  SoundLibrary& Sounds() { return _sounds; }

  /// The most recently created system that is still alive, or nullptr.
  static AudioSystem* Current();

  void OnLateFrame() override;

 private:
  std::unique_ptr<AudioDevice> _device;
  SoundLibrary _sounds;
  AudioSystem* _previous = nullptr;
};

}  // namespace engine
