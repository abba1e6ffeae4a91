#pragma once
// Writing pictures of the window to PNG files.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class RenderBackend;

/// Writes RGBA pixels (top row first) as a PNG. False with a message in `error` when the
/// size does not match the data or the file cannot be written.
bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error);

/// Reads what the window shows and writes it to `path`. Call after drawing the frame (UI
/// included) and before the window swaps its buffers. Fails on the null backend.
bool SaveScreenshot(RenderBackend& backend, const std::string& path, std::string& error);

}  // namespace engine
