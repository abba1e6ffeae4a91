#pragma once
// Writing 16-bit PCM WAV files (for captured mixes and exported clips).

#include <cstddef>
#include <string>

namespace engine {

/// Writes interleaved float samples (-1..1, clipped) as a 16-bit PCM WAV file.
/// Returns false and sets `error` if the file cannot be written.
bool WriteWavFile(const std::string& path, const float* samples, size_t frames, int channels,
                  int sampleRate, std::string& error);

}  // namespace engine
