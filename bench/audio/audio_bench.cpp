// Cost of the audio module's steady work: mixing a 10 ms block with many voices sounding
// (against the same block with nothing playing, measured in the same run), and synthesizing
// the game's whole sound set at start-up.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_device.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/sound_library.h"

namespace {

using namespace engine;

void MixBlock(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  std::string error;
  AudioDeviceOptions options;
  options.backend = AudioBackendKind::Loopback;
  options.voices = 64;
  auto device = AudioDevice::Open(options, error);
  if (!device) {
    state.SkipWithError(error.c_str());
    return;
  }
  SoundLibrary sounds;
  std::vector<std::string> errors;
  sounds.LoadFolder(std::string(BRAKKON_SOURCE_ASSETS) + "/Audio", errors);
  const AudioClipHandle loop = sounds.Find("tornado_wind");
  std::vector<std::unique_ptr<AudioSource>> sources;
  for (int i = 0; i < voices; ++i) {
    sources.push_back(std::make_unique<AudioSource>(*device));
    sources.back()->SetClip(loop);
    sources.back()->SetLoop(true);
    sources.back()->SetPitch(0.8f + 0.01f * static_cast<float>(i));
    sources.back()->Play();
  }
  device->Mixer().AddSnapshot({"muffled", {{"SFX", {0.7f, 900.0f}}}});
  device->Mixer().TransitionTo("muffled", 1000.0f);  // filters and gains change every block
  constexpr int kFrames = 441;
  std::vector<float> block(2 * kFrames);
  for (auto _ : state) {
    device->Render(block.data(), kFrames);
    device->Update(0.01f);
    benchmark::DoNotOptimize(block.data());
  }
  state.counters["voices"] = static_cast<double>(device->ActiveVoiceCount());
  state.SetLabel("one 10 ms block; range 0 is the baseline");
}
BENCHMARK(MixBlock)->Arg(0)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

void SynthesizeGameSounds(benchmark::State& state) {
  for (auto _ : state) {
    SoundLibrary sounds;
    std::vector<std::string> errors;
    sounds.LoadFolder(std::string(BRAKKON_SOURCE_ASSETS) + "/Audio", errors);
    benchmark::DoNotOptimize(sounds.Size());
  }
}
BENCHMARK(SynthesizeGameSounds)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
