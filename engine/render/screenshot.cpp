#include "engine/render/screenshot.h"

#include <stb_image_write.h>

#include "engine/render/render_backend.h"

namespace engine {

bool WritePng(const std::string& path, int width, int height, const std::vector<uint8_t>& rgba,
              std::string& error) {
  if (width <= 0 || height <= 0 ||
      rgba.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    error = "screenshot: " + std::to_string(rgba.size()) + " bytes do not make a " +
            std::to_string(width) + "x" + std::to_string(height) + " RGBA picture";
    return false;
  }
  if (path.empty()) {
    error = "screenshot: no file name";
    return false;
  }
  if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
    error = "screenshot: cannot write '" + path + "'";
    return false;
  }
  return true;
}

bool SaveScreenshot(RenderBackend& backend, const std::string& path, std::string& error) {
  int w = 0, h = 0;
  std::vector<uint8_t> pixels;
  if (!backend.ReadPixels(w, h, pixels, error)) return false;
  // The window is opaque: store it so, whatever alpha the drawing left behind.
  for (size_t i = 3; i < pixels.size(); i += 4)
    pixels[i] = 255;
  return WritePng(path, w, h, pixels, error);
}

}  // namespace engine
