#pragma once
// A headless world for tests and tools: owns an Engine, steps frames at a fixed frame
// time and feeds pointer input in screen pixels (origin bottom-left).

#include <filesystem>
#include <memory>
#include <string>

#include "engine/content/resources.h"
#include "engine/core/engine.h"

namespace engine {
class AudioSystem;
}

namespace engine::testing {

class TestWorld {
 public:
  explicit TestWorld(double frameSeconds = 1.0 / 60.0);
  ~TestWorld();

  Engine& GetEngine() { return *_engine; }
  Engine* operator->() { return _engine.get(); }

  /// Runs `frames` frames of the fixed frame time.
  void Step(int frames = 1);
  /// Runs frames until at least `seconds` of real time have passed.
  void Simulate(double seconds);
  double FrameSeconds() const { return _frameSeconds; }

  SceneObject* Spawn(std::string name, SceneObject* parent = nullptr) {
    return _engine->CreateObject(std::move(name), parent);
  }

  /// Reads content from this folder (default: the game's own assets) and makes it the
  /// current Resources.
  Resources& UseAssets(const std::filesystem::path& root = BRAKKON_SOURCE_ASSETS);
  /// A live copy of the template at a resource path; fails the calling test's expectations
  /// through the returned error when the file is broken.
  Loaded<SceneObject*> SpawnTemplate(std::string_view resourcePath, bool keepName = true);
  /// Adds a silent sound system (no device) with the sound recipes of this folder, so that
  /// content naming sounds loads and plays into nothing.
  Result<AudioSystem*> UseSilentSound(const std::filesystem::path& soundRoot =
                                          std::filesystem::path(BRAKKON_SOURCE_ASSETS) / "Audio");

  // Pointer input (the left mouse button, or a finger with touch = true).
  void Press(Vec2 pixels, bool touch = false, int finger = 0);
  void Move(Vec2 pixels, bool touch = false, int finger = 0);
  void Release(Vec2 pixels, bool touch = false, int finger = 0);
  /// Press, one frame, release, one frame.
  void Tap(Vec2 pixels, bool touch = false);

 private:
  std::unique_ptr<Engine> _engine;
  std::unique_ptr<Resources> _resources;
  double _frameSeconds;
};

}  // namespace engine::testing
