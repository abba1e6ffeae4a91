#pragma once
// Puts the program together: the runtime, its systems, the content and the first scene,
// then runs frames until told to stop.

#include <memory>

#include "app/options.h"

namespace engine {
class Engine;
class Resources;
}  // namespace engine

namespace Brakkon::app {

class ScriptRunner;
class ParticlePhysicsBridge;
class FrameTimesRecorder;

class Application {
 public:
  explicit Application(const Options& options);
  ~Application();

  /// Returns the process exit code.
  int Run();

 private:
  bool Start();

  Options _options;
  std::unique_ptr<engine::Engine> _engine;
  std::unique_ptr<engine::Resources> _resources;
  std::unique_ptr<ParticlePhysicsBridge> _particlePhysics;
  ScriptRunner* _script = nullptr;
  std::unique_ptr<FrameTimesRecorder> _frameTimes;
};

}  // namespace Brakkon::app
