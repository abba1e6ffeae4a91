/*
 * Parses a JSON recipe into a SoundRecipe and renders one into samples. On the parsing side a
 * single Reader is passed down through the layer, filter and envelope readers; it keeps the first
 * error, and ParseSoundRecipe returns a recipe only if there was none. On the rendering side each
 * layer gets its own generator and scratch buffer, is filtered and enveloped, and is summed into
 * the output, which is then cleaned of DC, driven, faded or looped, and scaled, in that order. The
 * renderer does not repeat the range checks, so it relies on the limits set while parsing.
 */
#include "engine/audio/sound_recipe.h"
#include "engine/core/json_document.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <nlohmann/json.hpp>
#include <numbers>

namespace engine {

namespace {

using Json = nlohmann::json;

// ---------------------------------------------------------------- parsing

class Reader {
 public:
  // Holds a reference to the source name, so that string must outlive the Reader.
  explicit Reader(const std::string& source) : _source(source) {}

  bool Failed() const { return !_error.empty(); }
  const std::string& Error() const { return _error; }

  // Only the first message is kept. The readers carry on with substitute values after an error,
  // and complaints caused by those must not hide the real one.
  void Fail(const std::string& path, const std::string& message) {
    if (_error.empty()) _error = _source + ": " + path + ": " + message;
  }

  // Refuses members the format does not know, so a misspelt field is not silently ignored.
  void OnlyKeys(const Json& object, const std::string& path,
                std::initializer_list<const char*> keys) {
    for (const auto& item : object.items()) {
      const std::string& key = item.key();  // a plain name: clang 14 cannot capture a binding
      if (key == "comment") continue;       // notes for the designer
      if (std::find_if(keys.begin(), keys.end(), [&](const char* k) { return key == k; }) ==
          keys.end()) {
        Fail(Join(path, key), "unknown field");
        return;
      }
    }
  }

  float Number(const Json& object, const std::string& path, const char* key, float fallback,
               float min, float max) {
    const auto it = object.find(key);
    // A missing field returns the fallback without a range check, which lets callers pass a value
    // outside the range, such as -1 for "not given".
    if (it == object.end()) return fallback;
    return NumberValue(*it, Join(path, key), min, max);
  }

  float NumberValue(const Json& value, const std::string& path, float min, float max) {
    if (!value.is_number()) {
      Fail(path, "must be a number");
      return min;
    }
    const double v = value.get<double>();
    // The comparison is made in double before narrowing, so a huge number is refused here and
    // never reaches the cast to float.
    if (!std::isfinite(v) || v < min || v > max) {
      Fail(path, "must be between " + Format(min) + " and " + Format(max));
      return min;
    }
    return static_cast<float>(v);
  }

  // A number, or [from, to] for a value that sweeps over the layer.
  SoundRecipe::Range Range(const Json& object, const std::string& path, const char* key,
                           SoundRecipe::Range fallback, float min, float max) {
    const auto it = object.find(key);
    if (it == object.end()) return fallback;
    const std::string field = Join(path, key);
    if (it->is_array()) {
      if (it->size() != 2) {
        Fail(field, "must be a number or [from, to]");
        return fallback;
      }
      // The two ends are checked separately and may fall as well as rise: [800, 200] is a downward
      // sweep. A plain number takes the path below and becomes a range with equal ends, so it
      // never moves.
      return {NumberValue((*it)[0], field + "[0]", min, max),
              NumberValue((*it)[1], field + "[1]", min, max)};
    }
    const float v = NumberValue(*it, field, min, max);
    return {v, v};
  }

  bool Bool(const Json& object, const std::string& path, const char* key, bool fallback) {
    const auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (!it->is_boolean()) {
      Fail(Join(path, key), "must be true or false");
      return fallback;
    }
    return it->get<bool>();
  }

  // One of the names, as its index.
  int Choice(const Json& object, const std::string& path, const char* key, int fallback,
             std::initializer_list<const char*> names) {
    const auto it = object.find(key);
    if (it == object.end()) return fallback;
    if (it->is_string()) {
      int index = 0;
      for (const char* name : names) {
        // The index is cast to an enum by the callers, so the order of the names must match the
        // order of the enumerators in SoundRecipe. Inserting a name in the middle of either list
        // shifts the meaning of those after it.
        if (it->get<std::string>() == name) return index;
        ++index;
      }
    }
    std::string list;
    for (const char* name : names)
      list += std::string(list.empty() ? "" : ", ") + '"' + name + '"';
    Fail(Join(path, key), "must be one of " + list);
    return fallback;
  }

  const Json* Object(const Json& object, const std::string& path, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) return nullptr;
    if (!it->is_object()) {
      Fail(Join(path, key), "must be an object");
      return nullptr;
    }
    // Points into the parsed document and is valid only as long as that document is. A null result
    // means either absent or of the wrong kind; the second has already been reported.
    return &*it;
  }

  static std::string Join(const std::string& path, const std::string& key) {
    return path.empty() ? key : path + "." + key;
  }

 private:
  static std::string Format(float v) {
    std::string s = std::to_string(v);
    // to_string writes six decimals, so 0.0005 arrives as "0.000500" and loses its trailing zeros
    // here. For 20 this leaves "20.", and the next line removes the point.
    s.erase(s.find_last_not_of('0') + 1);
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
  }

  const std::string& _source;
  std::string _error;
};

// Together with the highest sample rate this bounds the memory of a render: 30 s at 96000 Hz is
// 2,880,000 floats for the output and at most as many for the layer buffer.
constexpr float kMaxSeconds = 30;
// The lower limit is above zero because exponential sweeps and logarithmic picks divide by the
// starting frequency.
constexpr float kMinHz = 20, kMaxHz = 20000;

SoundRecipe::Envelope ReadEnvelope(Reader& r, const Json& json, const std::string& path) {
  // Starts from the struct's defaults and hands each one back as the fallback, so an envelope that
  // gives only "decay" still has the 2 ms attack.
  SoundRecipe::Envelope e;
  r.OnlyKeys(json, path, {"attack", "hold", "decay", "shape"});
  e.attack = r.Number(json, path, "attack", e.attack, 0, kMaxSeconds);
  e.hold = r.Number(json, path, "hold", e.hold, 0, kMaxSeconds);
  e.decay = r.Number(json, path, "decay", e.decay, 0, kMaxSeconds);
  e.linear = r.Choice(json, path, "shape", 0, {"exponential", "linear"}) == 1;
  return e;
}

SoundRecipe::Filter ReadFilter(Reader& r, const Json& json, const std::string& path) {
  SoundRecipe::Filter f;
  r.OnlyKeys(json, path, {"type", "cutoff", "q"});
  f.type = static_cast<SoundRecipe::FilterType>(
      r.Choice(json, path, "type", 0, {"none", "lowpass", "highpass", "bandpass"}));
  // An explicit type "none" may omit the cutoff; a real filter may not, since the default of 1000
  // Hz would otherwise be used silently.
  if (f.type != SoundRecipe::FilterType::None && !json.contains("cutoff")) {
    r.Fail(Reader::Join(path, "cutoff"), "is required for a filter");
  }
  f.cutoff = r.Range(json, path, "cutoff", f.cutoff, kMinHz, kMaxHz);
  f.q = r.Number(json, path, "q", f.q, 0.1f, 30);
  return f;
}

SoundRecipe::Layer ReadLayer(Reader& r, const Json& json, const std::string& path,
                             float soundDuration) {
  SoundRecipe::Layer layer;
  if (!json.is_object()) {
    r.Fail(path, "must be an object");
    return layer;
  }
  if (!json.contains("type")) r.Fail(Reader::Join(path, "type"), "is required");
  layer.type = static_cast<SoundRecipe::LayerType>(
      r.Choice(json, path, "type", 0, {"noise", "tone", "partials", "grains"}));
  // The permitted keys depend on the type, so "color" on a tone is refused instead of ignored. A
  // missing or unknown type continues as noise, but its error is already recorded and wins.
  switch (layer.type) {
    case SoundRecipe::LayerType::Noise:
      r.OnlyKeys(json, path, {"type", "start", "duration", "gain", "envelope", "filter", "color"});
      break;
    case SoundRecipe::LayerType::Tone:
      r.OnlyKeys(json, path,
                 {"type", "start", "duration", "gain", "envelope", "filter", "wave", "frequency",
                  "sweep", "vibrato"});
      break;
    case SoundRecipe::LayerType::Partials:
      r.OnlyKeys(json, path,
                 {"type", "start", "duration", "gain", "envelope", "filter", "partials", "detune"});
      break;
    case SoundRecipe::LayerType::Grains:
      r.OnlyKeys(json, path,
                 {"type", "start", "duration", "gain", "envelope", "filter", "count", "grain",
                  "frequency", "length", "level", "bias"});
      break;
  }
  // The sound's duration is the upper limit, so the caller must have read it first. A start equal
  // to the duration passes and yields an empty layer, which SynthesizeSound skips.
  layer.start = r.Number(json, path, "start", 0, 0, soundDuration);
  layer.duration = r.Number(json, path, "duration", -1, 0.001f, kMaxSeconds);
  if (!json.contains("duration")) layer.duration = -1;
  layer.gain = r.Number(json, path, "gain", 1, 0, 4);
  if (const Json* e = r.Object(json, path, "envelope")) {
    layer.envelope = ReadEnvelope(r, *e, Reader::Join(path, "envelope"));
  }
  if (const Json* f = r.Object(json, path, "filter")) {
    layer.filter = ReadFilter(r, *f, Reader::Join(path, "filter"));
  }
  switch (layer.type) {
    case SoundRecipe::LayerType::Noise:
      layer.color = static_cast<SoundRecipe::NoiseColor>(
          r.Choice(json, path, "color", 0, {"white", "pink", "brown"}));
      break;
    case SoundRecipe::LayerType::Tone:
      layer.wave = static_cast<SoundRecipe::Wave>(
          r.Choice(json, path, "wave", 0, {"sine", "square", "saw", "triangle"}));
      if (!json.contains("frequency")) r.Fail(Reader::Join(path, "frequency"), "is required");
      layer.frequency = r.Range(json, path, "frequency", layer.frequency, kMinHz, kMaxHz);
      layer.linearSweep = r.Choice(json, path, "sweep", 0, {"exponential", "linear"}) == 1;
      // An empty vibrato object turns the effect on with a rate of 5 Hz and a depth of 1 %.
      // Without the object both fields stay 0 and the tone is left unmodulated.
      if (const Json* v = r.Object(json, path, "vibrato")) {
        const std::string vp = Reader::Join(path, "vibrato");
        r.OnlyKeys(*v, vp, {"rate", "depth"});
        layer.vibratoRate = r.Number(*v, vp, "rate", 5, 0, 100);
        layer.vibratoDepth = r.Number(*v, vp, "depth", 0.01f, 0, 1);
      }
      break;
    case SoundRecipe::LayerType::Partials: {
      const auto it = json.find("partials");
      const std::string pp = Reader::Join(path, "partials");
      if (it == json.end() || !it->is_array() || it->empty() || it->size() > 64) {
        r.Fail(pp, "must be a list of 1 to 64 partials");
        break;
      }
      for (size_t i = 0; i < it->size(); ++i) {
        const Json& p = (*it)[i];
        const std::string ip = pp + "[" + std::to_string(i) + "]";
        if (!p.is_object()) {
          r.Fail(ip, "must be an object");
          break;
        }
        r.OnlyKeys(p, ip, {"frequency", "decay", "gain"});
        if (!p.contains("frequency")) r.Fail(Reader::Join(ip, "frequency"), "is required");
        SoundRecipe::Partial partial;
        partial.frequency = r.Number(p, ip, "frequency", 440, kMinHz, kMaxHz);
        partial.decay = r.Number(p, ip, "decay", 0.5f, 0.001f, kMaxSeconds);
        partial.gain = r.Number(p, ip, "gain", 1, 0, 4);
        layer.partials.push_back(partial);
      }
      layer.detune = r.Number(json, path, "detune", 0, 0, 0.5f);
      break;
    }
    case SoundRecipe::LayerType::Grains:
      if (!json.contains("count")) r.Fail(Reader::Join(path, "count"), "is required");
      // The fallback of 0 is reached only after the missing count has been reported. A fraction is
      // cut off, so 12.7 gives 12 grains.
      layer.count = static_cast<int>(r.Number(json, path, "count", 0, 1, 5000));
      layer.noiseGrains = r.Choice(json, path, "grain", 0, {"tone", "noise"}) == 1;
      // Grains default to a spread of 500 to 4000 Hz instead of the struct's fixed 440, and the
      // range is a span to draw from, not a sweep.
      layer.frequency = r.Range(json, path, "frequency", {500, 4000}, kMinHz, kMaxHz);
      layer.length = r.Range(json, path, "length", layer.length, 0.0005f, 2);
      layer.level = r.Range(json, path, "level", layer.level, 0, 1);
      layer.bias = r.Number(json, path, "bias", 1, 0.1f, 10);
      break;
  }
  return layer;
}

// ---------------------------------------------------------------- synthesis

// splitmix64: small, fast and the same on every platform.
class Random {
 public:
  explicit Random(uint64_t seed) : _state(seed) {}
  // The state is stepped by a constant and then scrambled. The unsigned arithmetic wraps by
  // definition, which keeps the sequence identical everywhere; changing a constant here changes
  // the sound of recipes that use noise or grains.
  uint64_t Next() {
    uint64_t z = (_state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// Uniform in [0, 1).
  float Uniform() { return static_cast<float>(Next() >> 40) / static_cast<float>(1u << 24); }
  float Signed() { return Uniform() * 2.0f - 1.0f; }
  float Between(SoundRecipe::Range r) { return r.from + (r.to - r.from) * Uniform(); }
  // Picks evenly by pitch rather than by Hz: for 500 to 4000 a draw of 0.5 gives about 1414 Hz,
  // where Between would give 2250. Both ends must be above zero.
  float LogBetween(SoundRecipe::Range r) { return r.from * std::pow(r.to / r.from, Uniform()); }

 private:
  uint64_t _state;
};

constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;
constexpr float kMinus60Db = 6.907755f;  // ln(1000): a decay time is the time to fall by 60 dB

// Here t runs from 0 to 1. Going from 100 to 400, the midpoint is 200 exponentially and 250
// linearly. A ratio needs positive ends, so other ranges fall back to the linear form.
float Sweep(SoundRecipe::Range r, float t, bool linear) {
  if (linear || r.from <= 0 || r.to <= 0) return r.from + (r.to - r.from) * t;
  return r.from * std::pow(r.to / r.from, t);
}

class Biquad {
 public:
  // Replaces the coefficients but leaves the stored past samples alone, so the cutoff can be moved
  // in the middle of a sound without restarting the filter.
  void Set(SoundRecipe::FilterType type, float cutoff, float q, float rate) {
    // Keeps the cutoff below half the sample rate, where the sine used for alpha would reach zero
    // and then turn negative. At 44100 Hz a cutoff of 20000 becomes 19845.
    const float f = std::clamp(cutoff, 10.0f, 0.45f * rate);
    const float w = kTwoPi * f / rate;
    const float c = std::cos(w), alpha = std::sin(w) / (2.0f * q);
    float b0 = 0, b1 = 0, b2 = 0;
    switch (type) {
      case SoundRecipe::FilterType::LowPass:
        b0 = (1 - c) / 2, b1 = 1 - c, b2 = (1 - c) / 2;
        break;
      case SoundRecipe::FilterType::HighPass:
        b0 = (1 + c) / 2, b1 = -(1 + c), b2 = (1 + c) / 2;
        break;
      case SoundRecipe::FilterType::BandPass:
        b0 = alpha, b1 = 0, b2 = -alpha;
        break;
      case SoundRecipe::FilterType::None:
        b0 = 1 + alpha;
        break;
    }
    const float a0 = 1 + alpha;
    // Dividing by a0 once here saves a division per sample in Process.
    _b0 = b0 / a0, _b1 = b1 / a0, _b2 = b2 / a0, _a1 = -2 * c / a0, _a2 = (1 - alpha) / a0;
  }
  float Process(float x) {
    const float y = _b0 * x + _b1 * _x1 + _b2 * _x2 - _a1 * _y1 - _a2 * _y2;
    // The order matters: the older value must be taken from the newer one before that is
    // overwritten.
    _x2 = _x1, _x1 = x, _y2 = _y1, _y1 = y;
    return y;
  }

 private:
  float _b0 = 1, _b1 = 0, _b2 = 0, _a1 = 0, _a2 = 0;
  float _x1 = 0, _x2 = 0, _y1 = 0, _y2 = 0;
};

float EnvelopeAt(const SoundRecipe::Envelope& e, float t) {
  // With an attack of 0 this test fails at t = 0, so the division by zero is never reached.
  if (t < e.attack) return t / e.attack;
  t -= e.attack;
  if (t < e.hold || e.decay <= 0) return 1;
  const float u = (t - e.hold) / e.decay;
  // With a decay of 0.5 s, a point 0.25 s past the hold gives u = 0.5: 0.5 on the linear shape and
  // about 0.032 on the exponential one. At u = 1 the linear shape is silent and the exponential
  // has fallen to 0.001.
  return e.linear ? std::max(0.0f, 1.0f - u) : std::exp(-kMinus60Db * u);
}

// Fills the buffer with the raw source, then applies filter, envelope, gain and end fade in place.
// The buffer's size sets the layer's length and must not be zero, because sweeps divide by its
// duration. The previous content is overwritten.
void RenderLayer(const SoundRecipe::Layer& layer, float rate, Random& random,
                 std::vector<float>& buffer) {
  const size_t n = buffer.size();
  const float seconds = static_cast<float>(n) / rate;
  switch (layer.type) {
    case SoundRecipe::LayerType::Noise: {
      float p0 = 0, p1 = 0, p2 = 0, brown = 0;
      for (size_t i = 0; i < n; ++i) {
        const float white = random.Signed();
        switch (layer.color) {
          case SoundRecipe::NoiseColor::White:
            buffer[i] = white;
            break;
          case SoundRecipe::NoiseColor::Pink:  // Paul Kellet's economy filter
            p0 = 0.99765f * p0 + white * 0.0990460f;
            p1 = 0.96300f * p1 + white * 0.2965164f;
            p2 = 0.57000f * p2 + white * 1.0526913f;
            buffer[i] = (p0 + p1 + p2 + white * 0.1848f) * 0.25f;
            break;
          case SoundRecipe::NoiseColor::Brown:
            brown = (brown + 0.02f * white) / 1.02f;
            buffer[i] = brown * 3.5f;
            break;
        }
      }
      break;
    }
    case SoundRecipe::LayerType::Tone: {
      double phase = 0;
      for (size_t i = 0; i < n; ++i) {
        const float t = static_cast<float>(i) / rate;
        float f = Sweep(layer.frequency, t / seconds, layer.linearSweep);
        if (layer.vibratoDepth > 0)
          f *= 1 + layer.vibratoDepth * std::sin(kTwoPi * layer.vibratoRate * t);
        // Phase counts cycles and is accumulated because the frequency may change from sample to
        // sample; computing it from time alone would bend the pitch of a sweep. At 441 Hz and
        // 44100 samples a second each step is 0.01, so one wave takes 100 samples. The next line
        // keeps only the fraction.
        phase += static_cast<double>(f / rate);
        phase -= std::floor(phase);
        const auto p = static_cast<float>(phase);
        switch (layer.wave) {
          case SoundRecipe::Wave::Sine:
            buffer[i] = std::sin(kTwoPi * p);
            break;
          case SoundRecipe::Wave::Square:
            buffer[i] = p < 0.5f ? 0.6f : -0.6f;
            break;
          case SoundRecipe::Wave::Saw:
            buffer[i] = (2 * p - 1) * 0.7f;
            break;
          case SoundRecipe::Wave::Triangle:
            buffer[i] = 4 * std::fabs(p - 0.5f) - 1;
            break;
        }
      }
      break;
    }
    case SoundRecipe::LayerType::Partials: {
      std::fill(buffer.begin(), buffer.end(), 0.0f);
      for (const SoundRecipe::Partial& partial : layer.partials) {
        // One draw per partial, taken even when detune is 0, so changing the amount does not alter
        // which random number each partial receives. A detune of 0.02 spreads 440 Hz over roughly
        // 431.2 to 448.8.
        const float f = partial.frequency * (1 + layer.detune * random.Signed());
        const float step = kTwoPi * f / rate;
        for (size_t i = 0; i < n; ++i) {
          const float t = static_cast<float>(i) / rate;
          buffer[i] += partial.gain * std::exp(-kMinus60Db * t / partial.decay) *
                       std::sin(step * static_cast<float>(i));
        }
      }
      break;
    }
    case SoundRecipe::LayerType::Grains: {
      std::fill(buffer.begin(), buffer.end(), 0.0f);
      for (int g = 0; g < layer.count; ++g) {
        // The draw is below 1, so raising it to a power above 1 pulls it towards the start: with a
        // bias of 2 a draw of 0.5 lands at a quarter of the layer. A bias below 1 pushes grains
        // towards the end.
        const float start = seconds * std::pow(random.Uniform(), layer.bias);
        const float f = random.LogBetween(layer.frequency);
        const float length = random.Between(layer.length);
        const float level = random.Between(layer.level);
        const auto first = static_cast<size_t>(start * rate);
        // Length is the time to fall by 60 dB; rendering half as long again lets the grain reach
        // about -90 dB before it is cut. The added 1 ensures at least one sample, and the loop
        // below stops at the end of the buffer.
        const auto count = static_cast<size_t>(length * rate * 1.5f) + 1;
        Biquad band;
        band.Set(SoundRecipe::FilterType::BandPass, f, 2.0f, rate);
        const float step = kTwoPi * f / rate;
        for (size_t k = 0; k < count && first + k < n; ++k) {
          const float t = static_cast<float>(k) / rate;
          // A ramp of half a millisecond, starting at zero, keeps each grain from beginning with a
          // click.
          const float attack = std::min(1.0f, t / 0.0005f);
          const float amplitude = level * attack * std::exp(-kMinus60Db * t / length);
          // Noise grains draw a number per sample from the shared generator, so altering the
          // length of one grain also changes the grains after it.
          const float value = layer.noiseGrains ? band.Process(random.Signed()) * 3.0f
                                                : std::sin(step * static_cast<float>(k));
          buffer[first + k] += amplitude * value;
        }
      }
      break;
    }
  }

  // Swept filter, coefficients refreshed every 32 samples.
  if (layer.filter.type != SoundRecipe::FilterType::None) {
    Biquad filter;
    for (size_t i = 0; i < n; ++i) {
      // Recomputing takes a power, a sine and a cosine, so it is done in steps: at 44100 Hz, 32
      // samples are about 0.7 ms. The first pass at i = 0 is essential, as a new Biquad passes its
      // input through unchanged.
      if (i % 32 == 0) {
        const float t = static_cast<float>(i) / static_cast<float>(n);
        filter.Set(layer.filter.type, Sweep(layer.filter.cutoff, t, false), layer.filter.q, rate);
      }
      buffer[i] = filter.Process(buffer[i]);
    }
  }

  // Envelope, gain, and a short fade at the layer's end so a cut-off layer does not click.
  const size_t fade = std::min(n, static_cast<size_t>(0.003f * rate));
  for (size_t i = 0; i < n; ++i) {
    float gain = layer.gain * EnvelopeAt(layer.envelope, static_cast<float>(i) / rate);
    // The factor is exactly 1 where the fade begins and 1/fade on the last sample, so the level
    // has no step. At 44100 Hz the fade is 132 samples; a layer shorter than that fades over its
    // whole length.
    if (i + fade >= n && fade > 0) gain *= static_cast<float>(n - i) / static_cast<float>(fade);
    buffer[i] *= gain;
  }
}

}  // namespace

std::optional<SoundRecipe> ParseSoundRecipe(std::string_view json, const std::string& sourceName,
                                            std::string& error) {
  Result<Json> parsed = ParseJson(json, sourceName, {.comments = false});
  if (!parsed) {
    error = parsed.error;
    return std::nullopt;
  }
  const Json& root = parsed.value;
  Reader r(sourceName);
  SoundRecipe recipe;
  if (!root.is_object()) {
    error = sourceName + ": a sound recipe must be a JSON object";
    return std::nullopt;
  }
  r.OnlyKeys(root, "", {"duration", "sampleRate", "seed", "peak", "drive", "loop", "layers"});
  if (!root.contains("duration")) r.Fail("duration", "is required");
  recipe.duration = r.Number(root, "", "duration", 1, 0.001f, kMaxSeconds);
  recipe.sampleRate = static_cast<int>(r.Number(root, "", "sampleRate", 44100, 8000, 96000));
  recipe.seed = static_cast<uint32_t>(r.Number(root, "", "seed", 1, 0, 1e9f));
  recipe.peak = r.Number(root, "", "peak", 0.9f, 0, 1);
  recipe.drive = r.Number(root, "", "drive", 0, 0, 20);
  recipe.loop = r.Bool(root, "", "loop", false);
  const auto layers = root.find("layers");
  if (layers == root.end() || !layers->is_array() || layers->empty() || layers->size() > 32) {
    r.Fail("layers", "must be a list of 1 to 32 layers");
  } else {
    // Stops at the first bad layer, since later errors would be discarded anyway.
    for (size_t i = 0; i < layers->size() && !r.Failed(); ++i) {
      recipe.layers.push_back(
          ReadLayer(r, (*layers)[i], "layers[" + std::to_string(i) + "]", recipe.duration));
    }
  }
  if (r.Failed()) {
    error = r.Error();
    return std::nullopt;
  }
  return recipe;
}

// Must repeat the rounding and the loop shortening of SynthesizeSound exactly, because
// DeferredSound announces this length before any sample exists. One second at 44100 Hz gives 44100
// samples, or 41895 when looped, after the 2205 of the cross-fade are dropped.
size_t SynthesizedSampleCount(const SoundRecipe& recipe) {
  const auto rate = static_cast<float>(recipe.sampleRate);
  const auto total = static_cast<size_t>(std::lround(recipe.duration * rate));
  if (recipe.loop && total > 8)
    return total - std::min(total / 4, static_cast<size_t>(0.05f * rate));
  return total;
}

std::shared_ptr<AudioClip> DeferredSound(const SoundRecipe& recipe, std::string name) {
  // The callback captures copies of the recipe and the name, since it may run long after the
  // caller's objects are gone.
  return AudioClip::Deferred(name, SynthesizedSampleCount(recipe), recipe.sampleRate, recipe.loop,
                             [recipe, name] {
                               std::shared_ptr<AudioClip> made = SynthesizeSound(recipe, name);
                               return made->Samples();
                             });
}

std::shared_ptr<AudioClip> SynthesizeSound(const SoundRecipe& recipe, std::string name) {
  const auto rate = static_cast<float>(recipe.sampleRate);
  const auto total = static_cast<size_t>(std::lround(recipe.duration * rate));
  std::vector<float> out(total, 0.0f);
  std::vector<float> layerBuffer;
  for (size_t l = 0; l < recipe.layers.size(); ++l) {
    const SoundRecipe::Layer& layer = recipe.layers[l];
    const auto first = std::min(total, static_cast<size_t>(std::lround(layer.start * rate)));
    size_t length = total - first;
    // The layer is cut at the end of the sound, and a duration of -1 leaves it running to that
    // end.
    if (layer.duration > 0) length = std::min(length, static_cast<size_t>(layer.duration * rate));
    if (length == 0) continue;
    layerBuffer.assign(length, 0.0f);
    // Each layer seeds its own generator from the recipe's seed and its index, so editing one
    // layer leaves the noise of the others unchanged. Reordering layers does change them.
    Random random(static_cast<uint64_t>(recipe.seed) * 0x100000001B3ull + l * 7919u + 1u);
    RenderLayer(layer, rate, random, layerBuffer);
    for (size_t i = 0; i < length; ++i)
      out[first + i] += layerBuffer[i];
  }

  // Remove any DC offset (brown noise drifts), then shape and level the result.
  float x1 = 0, y1 = 0;
  // Feedback factor of a one-pole DC blocker with its corner near 15 Hz, about 0.9979 at 44100 Hz.
  // It has to stay below 1 for the offset to die away.
  const float r = 1.0f - kTwoPi * 15.0f / rate;
  for (float& s : out) {
    const float y = s - x1 + r * y1;
    x1 = s;
    y1 = y;
    s = y;
  }
  // Comes after the DC removal, because tanh would squash an off-centre signal unevenly, and
  // before the scaling, which restores the requested peak. With a drive of 4 a sample of 0.5
  // becomes about 0.96.
  if (recipe.drive > 0) {
    for (float& s : out)
      s = std::tanh(recipe.drive * s);
  }
  if (recipe.loop && out.size() > 8) {
    // Cross-fade the tail into the head, then drop the tail: the end now runs into the start.
    const size_t fade = std::min(out.size() / 4, static_cast<size_t>(0.05f * rate));
    const size_t keep = out.size() - fade;
    for (size_t i = 0; i < fade; ++i) {
      const float t = static_cast<float>(i) / static_cast<float>(fade);
      // At i = 0 the result is purely out[keep], the sample that originally followed the last one
      // kept, so the wrap continues the waveform. The weight then moves over to the original head.
      out[i] = out[i] * t + out[keep + i] * (1 - t);
    }
    out.resize(keep);
  } else {
    const size_t fade = std::min(out.size(), static_cast<size_t>(0.003f * rate));
    for (size_t i = 0; i < fade; ++i) {
      // Works backwards from the last sample, which is multiplied by 0, so a one-shot sound ends
      // in exact silence.
      out[out.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fade);
    }
  }
  float peak = 0;
  for (float s : out)
    peak = std::max(peak, std::fabs(s));
  // Silence is left alone, as scaling it would divide by zero. Measuring comes last because the
  // drive and the fades above all change the peak.
  if (peak > 1e-9f) {
    const float scale = recipe.peak / peak;
    for (float& s : out)
      s *= scale;
  }
  return std::make_shared<AudioClip>(std::move(name), std::move(out), recipe.sampleRate,
                                     recipe.loop);
}

}  // namespace engine
