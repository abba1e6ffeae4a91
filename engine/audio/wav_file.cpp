/*
 * Checks the format and length, encodes header and samples into one memory buffer, then writes
 * that buffer out in a single call. The helpers append in file order, so the order of their calls
 * is the header layout. Each failure sets the error text and returns false.
 */
#include "engine/audio/wav_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace engine {

namespace {
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v & 0xFF));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    out.push_back(static_cast<uint8_t>((v >> (8 * i)) & 0xFF));
}
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  out.insert(out.end(), tag, tag + 4);
}
}  // namespace

bool WriteWavFile(const std::string& path, const float* samples, size_t frames, int channels,
                  int sampleRate, std::string& error) {
  if (channels < 1 || channels > 8 || sampleRate <= 0) {
    error = "WAV: bad format (" + std::to_string(channels) + " channels at " +
            std::to_string(sampleRate) + " Hz)";
    return false;
  }
  const size_t count = frames * static_cast<size_t>(channels);
  const uint64_t dataBytes = count * 2;
  // The RIFF size field is 32 bits wide and holds 36 + dataBytes, so that sum has to fit.
  if (dataBytes > 0xFFFFFFFFull - 36) {
    error = "WAV: too long for a WAV file: " + path;
    return false;
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(44 + dataBytes);
  PutTag(bytes, "RIFF");
  Put32(bytes, static_cast<uint32_t>(36 + dataBytes));
  PutTag(bytes, "WAVE");
  PutTag(bytes, "fmt ");
  Put32(bytes, 16);
  Put16(bytes, 1);  // PCM
  Put16(bytes, static_cast<uint16_t>(channels));
  Put32(bytes, static_cast<uint32_t>(sampleRate));
  // Bytes per second, then bytes per frame: stereo at 48000 Hz gives 192000 and 4.
  Put32(bytes, static_cast<uint32_t>(sampleRate * channels * 2));
  Put16(bytes, static_cast<uint16_t>(channels * 2));
  Put16(bytes, 16);
  PutTag(bytes, "data");
  Put32(bytes, static_cast<uint32_t>(dataBytes));
  for (size_t i = 0; i < count; ++i) {
    // NaN and infinities become silence, since lround has no specified result for them. Full scale
    // is 32767 both ways, so -1 gives -32767, and 0.5 gives 16383.5, rounded to 16384.
    const float s = std::isfinite(samples[i]) ? std::clamp(samples[i], -1.0f, 1.0f) : 0.0f;
    const auto v = static_cast<int16_t>(std::lround(s * 32767.0f));
    Put16(bytes, static_cast<uint16_t>(v));
  }
  // Opening truncates, so it waits until the checks have passed: a refused format or length leaves
  // an existing file as it was.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) {
    error = "WAV: cannot open " + path + " for writing: " + std::strerror(errno);
    return false;
  }
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  if (!file) {
    error = "WAV: writing " + path + " failed";
    return false;
  }
  return true;
}

}  // namespace engine
