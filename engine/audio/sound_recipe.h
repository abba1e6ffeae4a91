#pragma once
// Sounds made from small recipes instead of recorded files: layers of noise, tones with pitch
// sweeps, decaying partials (bells, clangs, glass) and clouds of short grains (shards,
// crackle, gravel), each with an envelope and an optional swept filter. A recipe is a JSON
// content file (assets/Audio/<name>.json); the same recipe always gives the same samples.
//
// {
//   "duration": 1.2,            seconds, up to 30
//   "sampleRate": 44100,        optional
//   "seed": 7,                  optional, random numbers of the noise and grains
//   "peak": 0.9,                optional, the result is scaled to this peak (0..1)
//   "drive": 0,                 optional, soft saturation (tanh) before scaling
//   "loop": false,              optional, cross-fades the end into the start for looping
//   "layers": [ { "type": "noise" | "tone" | "partials" | "grains", ... } ]
// }
//
// Every layer: "start" (s, default 0), "duration" (s, default: to the end), "gain" (default 1),
// "envelope": {"attack", "hold", "decay" (s), "shape": "exponential" | "linear"},
// "filter": {"type": "lowpass" | "highpass" | "bandpass", "cutoff": Hz or [from, to], "q"}.
// noise:    "color": "white" | "pink" | "brown".
// tone:     "wave": "sine" | "square" | "saw" | "triangle", "frequency": Hz or [from, to],
//           "vibrato": {"rate": Hz, "depth": fraction of the frequency}.
// partials: "partials": [{"frequency": Hz, "decay": s, "gain": g}, ...], "detune": fraction
//           of random detuning per partial.
// grains:   "count", "grain": "tone" | "noise", "frequency": [min, max] Hz,
//           "length": [min, max] s, "level": [min, max], "bias": how strongly the grains
//           crowd towards the layer's start (1 even, larger crowds).
// A value written [from, to] sweeps exponentially over the layer; "sweep": "linear" in the
// layer makes frequency sweeps linear.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/audio_clip.h"

namespace engine {

struct SoundRecipe {
  struct Range {
    float from = 0, to = 0;
  };
  struct Envelope {
    float attack = 0.002f, hold = 0, decay = 0;  // decay 0: holds to the layer's end
    bool linear = false;
  };
  enum class FilterType : uint8_t { None, LowPass, HighPass, BandPass };
  struct Filter {
    FilterType type = FilterType::None;
    Range cutoff{1000, 1000};
    float q = 0.707f;
  };
  enum class LayerType : uint8_t { Noise, Tone, Partials, Grains };
  enum class NoiseColor : uint8_t { White, Pink, Brown };
  enum class Wave : uint8_t { Sine, Square, Saw, Triangle };
  struct Partial {
    float frequency = 440, decay = 0.5f, gain = 1;
  };
  struct Layer {
    LayerType type = LayerType::Noise;
    float start = 0;
    float duration = -1;  // -1: to the end of the sound
    float gain = 1;
    Envelope envelope;
    Filter filter;
    NoiseColor color = NoiseColor::White;
    Wave wave = Wave::Sine;
    Range frequency{440, 440};
    bool linearSweep = false;
    float vibratoRate = 0, vibratoDepth = 0;
    std::vector<Partial> partials;
    float detune = 0;
    int count = 0;
    bool noiseGrains = false;
    Range length{0.01f, 0.03f};
    Range level{0.3f, 1.0f};
    float bias = 1;
  };

  float duration = 1;
  int sampleRate = 44100;
  uint32_t seed = 1;
  float peak = 0.9f;
  float drive = 0;
  bool loop = false;
  std::vector<Layer> layers;
};

/// Parses a recipe. `sourceName` (the file) starts every error message, followed by the
/// field, e.g. "assets/Audio/glass.json: layers[1].filter.cutoff: must be between 20 and
/// 20000 Hz". Returns nothing and sets `error` on failure.
std::optional<SoundRecipe> ParseSoundRecipe(std::string_view json, const std::string& sourceName,
                                            std::string& error);

/// Renders a recipe into a clip. Deterministic: the same recipe gives the same samples.
std::shared_ptr<AudioClip> SynthesizeSound(const SoundRecipe& recipe, std::string name);
/// How many samples SynthesizeSound makes of `recipe`, without making them.
size_t SynthesizedSampleCount(const SoundRecipe& recipe);
/// A clip that synthesizes `recipe` the first time its samples are read.
std::shared_ptr<AudioClip> DeferredSound(const SoundRecipe& recipe, std::string name);

}  // namespace engine
