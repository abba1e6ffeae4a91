/*
 * Builds the runtime in a fixed order, drives its frame loop and turns the outcome into the
 * process exit code. Run calls Start, which checks the options and creates the engine, its
 * systems, the optional script runner and recorder, the content and the first scene. The loop then
 * picks a time step for each frame, and the recorder, screenshot request and afterFrame hook are
 * placed around the engine's frame. A failure in Start makes Run return 1, and the destructor
 * takes down whatever had been created by then.
 */
#include "app/application.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <utility>

#include "app/frame_times.h"
#include "app/particle_physics_bridge.h"
#include "app/registration.h"
#include "app/run_files.h"
#include "app/script.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/input_file.h"
#include "engine/core/json_document.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/settings_store.h"
#include "engine/window/window_system.h"
#include "services/localisation_controller.h"

namespace Brakkon::app {

// Keeps its own copy of the options; nothing is opened or created until Run calls Start.
Application::Application(const Options& options) : _options(options) {}

// Also runs after a Start that stopped halfway, when some of these pointers are still null;
// resetting a null pointer does nothing.
Application::~Application() {
  // Scenes go before the content cache and the systems they talk to.
  _engine.reset();
  _frameTimes.reset();
  // Outlives the engine because particle systems hold a plain pointer to it until its destructor
  // clears that pointer.
  _particlePhysics.reset();
  // The global pointer is cleared before its target is destroyed, so it never dangles.
  engine::Resources::SetCurrent(nullptr);
  _resources.reset();
  engine::EventLog::Close();
}

// False means the reason has been reported, except for the result of LoadSceneNow, which is passed
// on as it is. Errors go straight to stderr until the log file is set, and through the log
// afterwards.
bool Application::Start() {
  // Inputs are checked and read before any output is opened, so no output can replace one.
  if (engine::Status files = CheckRunFiles(_options); !files) {
    std::fprintf(stderr, "%s\n", files.error.c_str());
    return false;
  }
  // Read here but parsed only by Load further down, since the runner needs the engine and its step
  // kinds first.
  std::string scriptText;
  if (!_options.script.empty()) {
    engine::Result<std::string> text =
        engine::ReadInputFile(_options.script, engine::kMaxJsonFileBytes);
    if (!text) {
      std::fprintf(stderr, "script %s\n", text.error.c_str());
      return false;
    }
    scriptText = std::move(text.value);
  }
  if (!_options.logFile.empty() && !engine::Log::SetFile(_options.logFile)) {
    std::fprintf(stderr, "cannot write the log file %s\n", _options.logFile.c_str());
    return false;
  }
  if (!_options.dataDir.empty()) engine::DataFolder::SetPath(_options.dataDir);
  // Seeded before the systems and the first scene exist, so random numbers they draw from this
  // generator come from the chosen seed.
  engine::Random::Global().Seed(_options.seed);
  _engine = std::make_unique<engine::Engine>();
  RegisterComponentTypes();
  _particlePhysics = std::make_unique<ParticlePhysicsBridge>();
  const auto root = engine::FindAssetsRoot(_options.assetsDir, "");
  if (std::string error = AddSystems(*_engine, _options, root); !error.empty()) {
    engine::Log::Error(error);
    return false;
  }

  if (!_options.script.empty()) {
    auto runner = std::make_unique<ScriptRunner>(*_engine, ScreenSize);
    AddScriptSteps(*runner);
    // With --frames 600 and the default 1/60 s step the limit is 10 seconds; without a frame count
    // the runner's default applies.
    runner->SetTimeLimit(_options.frames > 0 ? _options.frames * _options.frameSeconds
                                             : ScriptRunner::kDefaultTimeLimit);
    if (engine::Status loaded = runner->Load(scriptText, _options.script); !loaded) {
      engine::Log::Error(loaded.error);
      return false;
    }
    // The engine owns the runner from here on. _script is only a borrowed pointer, and it stays
    // null in a run without a script.
    _script = _engine->AddSystem(std::move(runner));
  }
  if (!_options.eventLog.empty()) {
    if (engine::Status opened = engine::EventLog::Open(_options.eventLog); !opened) {
      engine::Log::Error(opened.error);
      return false;
    }
  }

  if (!_options.frameTimes.empty()) {
    auto recorder = std::make_unique<FrameTimesRecorder>();
    std::string error;
    if (!recorder->Open(_options.frameTimes, error)) {
      engine::Log::Error(error);
      return false;
    }
    // Moving the unique_ptr leaves the recorder at its address, so the timer pointer that Open
    // made active stays valid.
    _frameTimes = std::move(recorder);
  }

  _resources = std::make_unique<engine::Resources>(*_engine, root);
  engine::Resources::SetCurrent(_resources.get());
  if (engine::Status scenes = _resources->RegisterScenes(); !scenes) {
    engine::Log::Error(scenes.error);
    return false;
  }
  std::string scene = _options.scene;
  // An empty --scene means the first entry of the build list; the check below covers that name as
  // well as a given one.
  if (scene.empty()) scene = _engine->GetScenes().NameOfBuildIndex(0);
  if (!_engine->GetScenes().IsRegistered(scene)) {
    engine::Log::Error("no scene named '" + scene + "' in " + root.string() + "/Scenes/build.json");
    return false;
  }
  if (!_options.language.empty())
    Quillmoor::LocalisationController::startLanguage = Quillmoor::LanguageNamed(_options.language);
  // Subscribed before LoadSceneNow, so the first scene's load can be logged too.
  _engine->GetScenes().onSceneLoadedE.Subscribe([](engine::Scene& loaded) {
    engine::EventLog::Write("scene_loaded", {{"name", std::string_view(loaded.GetName())}});
  });
  engine::Log::Info("Starting scene '" + scene + "'");
  return _engine->GetScenes().LoadSceneNow(scene);
}

int Application::Run() {
  if (!Start()) return 1;
  using Clock = std::chrono::steady_clock;
  // Taken after Start, so the loading time does not count towards the first frame's step.
  auto last = Clock::now();
  int frames = 0;
  while (!_engine->QuitRequested()) {
    double seconds = _options.frameSeconds;
    // A scripted run steps the fixed frame time in a window too, so it replays exactly.
    if (!_options.headless && !_options.fixedFrameTime && !_script) {
      const auto now = Clock::now();
      seconds = std::chrono::duration<double>(now - last).count();
      last = now;
    }
    // frames counts finished frames, so the one about to run is frames + 1. With --frames 3 this
    // is true when frames is 2.
    const bool lastFrame = _options.frames > 0 && frames + 1 >= _options.frames;
    auto* window = _engine->GetSystem<engine::WindowSystem>();
    if (lastFrame && window && !_options.screenshot.empty())
      window->RequestScreenshot(_options.screenshot);
    if (_frameTimes) _frameTimes->BeginFrame();
    _engine->Frame(seconds);
    ++frames;
    if (_frameTimes) _frameTimes->EndFrame(static_cast<uint64_t>(frames));
    if (_options.afterFrame) _options.afterFrame(frames);
    // The request was made before Frame, so its outcome can be read only now.
    if (lastFrame && window && !_options.screenshot.empty()) {
      if (!window->ScreenshotError().empty()) {
        engine::Log::Error("screenshot: " + window->ScreenshotError());
        return 1;
      }
      engine::Log::Info("Wrote " + _options.screenshot);
    }
    if (_options.frames > 0 && frames >= _options.frames) break;
    // A headless script run with no frame count ends once its last step has run.
    if (_options.headless && _options.frames == 0 && _script && _script->Finished()) break;
  }
  engine::Log::Info(engine::Log::Join("Stopped after ", frames, " frames"));
  if (_frameTimes) {
    // The summary comes from totals kept in memory, so it is printed even when writing the file
    // failed.
    const FrameTimeSummary s = _frameTimes->Summary();
    const bool written = _frameTimes->Close();
    std::printf("frame times: %zu frames, worst %.3f ms, p99 %.3f ms, median %.3f ms\n", s.frames,
                s.worstMs, s.p99Ms, s.medianMs);
    if (!written) {
      engine::Log::Error("the frame times file " + _options.frameTimes + " could not be written");
      return 1;
    }
  }
  engine::SettingsStore& settings = engine::SettingsStore::Default();
  // A failed save has been logged by the store; the run's own result does not depend on it.
  if (settings.IsDirty()) static_cast<void>(settings.Save());
  engine::EventLog::Close();
  // A run whose event log lost lines did not do what it was asked (the error was logged).
  if (!engine::EventLog::WriteError().empty()) return 1;
  return 0;
}

}  // namespace Brakkon::app
