/*
 * Builds the running audio system from a folder and drives it once a frame. Create opens the
 * device, loads the optional mixer file and then the sounds, gathering problems as it goes; only a
 * missing device stops it. Content code reaches the sounds by name through the current-system
 * pointer, which the constructor sets.
 */
#include "engine/audio/audio_system.h"

#include <set>

#include <filesystem>

#include "engine/core/frame_timing.h"
#include "engine/core/log.h"

namespace engine {

namespace {
AudioSystem* gCurrent = nullptr;
}

std::unique_ptr<AudioSystem> AudioSystem::Create(const AudioDeviceOptions& options,
                                                 const std::string& soundFolder, std::string& error,
                                                 std::vector<std::string>* warnings) {
  std::string deviceNote;
  auto device = AudioDevice::Open(options, deviceNote);
  if (!device) {
    error = deviceNote;
    return nullptr;
  }
  auto system = std::make_unique<AudioSystem>(std::move(device));
  std::vector<std::string> problems;
  // On success the note from Open is a warning, not an error, so it joins the other problems and
  // `error` stays untouched.
  if (!deviceNote.empty()) problems.push_back(deviceNote);  // e.g. fell back to no sound
  const std::string mixerFile = (std::filesystem::path(soundFolder) / "mixer.json").string();
  std::string mixerError;
  // A folder without mixer.json is normal and leaves no warning.
  if (std::filesystem::exists(mixerFile) &&
      !LoadMixerFile(mixerFile, system->Mixer(), mixerError)) {
    problems.push_back(mixerError);
  }
  system->_sounds.LoadFolder(soundFolder, problems);
  for (const std::string& p : problems)
    Log::Warning(p);
  if (warnings) warnings->insert(warnings->end(), problems.begin(), problems.end());
  return system;
}

AudioSystem::AudioSystem(std::unique_ptr<AudioDevice> device)
    : _device(std::move(device)), _previous(gCurrent) {
  gCurrent = this;
}

AudioSystem::~AudioSystem() {
  if (gCurrent == this) gCurrent = _previous;
}

AudioSystem* AudioSystem::Current() {
  return gCurrent;
}

void AudioSystem::OnLateFrame() {
  TimedSection timed(FrameSection::Audio);
  // Without an engine there is no clock, so the device gets 0 seconds: its update still runs but
  // no time passes.
  _device->Update(Engine::Exists() ? Engine::Get().GetClock().UnscaledDeltaTime() : 0.0f);
}

}  // namespace engine

namespace engine::audio_detail {

// Returns null and fills `error` both when no system runs and when the name is unknown; on success
// `error` is left as it was.
AudioClipHandle FindClipForContent(const std::string& name, std::string& error) {
  AudioSystem* system = AudioSystem::Current();
  if (!system) {
    error = "sound '" + name + "' cannot be found: no audio system is running";
    return nullptr;
  }
  AudioClipHandle clip = system->Sounds().Find(name);
  if (!clip) error = "no sound named '" + name + "' (add assets/Audio/" + name + ".json)";
  return clip;
}

void WarnOnceOfMissingSound(const std::string& name, const std::string& why) {
  static std::set<std::string, std::less<>> warned;
  // Only the name is remembered, for the life of the process, so a later call with another reason
  // for the same name logs nothing.
  if (!warned.insert(name).second) return;
  Log::Warning(why + "; it plays as silence");
}

}  // namespace engine::audio_detail
