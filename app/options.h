#pragma once
// The program's command line.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace Brakkon::app {

struct Options {
  bool headless = false;
  /// Frames to run before quitting; 0 runs until the window closes or the game quits.
  int frames = 0;
  uint64_t seed = 1;
  std::string scene;
  std::string assetsDir;
  std::string dataDir;
  std::string logFile;
  std::string screenshot;
  std::string script;
  std::string eventLog;
  /// The language to start in (a name of the language list); empty: the stored one.
  std::string language;
  /// CSV file for the CPU time of every frame, by engine section (empty: not measured).
  std::string frameTimes;
  bool fullscreen = false;
  int width = 1280;
  int height = 720;
  /// Real seconds per frame in headless runs (fixed, so runs replay exactly).
  double frameSeconds = 1.0 / 60.0;
  /// --frame-time was given: a windowed run steps by frameSeconds too (replayable pictures).
  bool fixedFrameTime = false;
  /// Called after every frame with the number of frames run so far (benchmarks sample the
  /// process here); not set from the command line.
  std::function<void(int)> afterFrame;
};

/// Parses the command line. On a bad command line (or --help) returns the exit code to
/// leave with, after printing the reason.
std::optional<int> ParseOptions(int argc, char** argv, Options& options);

}  // namespace Brakkon::app
