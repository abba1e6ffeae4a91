#pragma once
// Scripted runs: a JSON array of steps, each with a time in game seconds, run in order.
//
//   [{"at": 0.5, "do": "tap", "x": 0.5, "y": 0.5},
//    {"at": 1.0, "do": "press", "x": 0.2, "y": 0.8}, {"do": "release"},
//    {"at": 5.0, "do": "quit"}]
//
// Points are fractions of the screen's width and height, origin bottom-left, or a world
// point seen through the main camera: {"do": "tap", "world": [0, 1, 2]}, or the centre of an
// interface element named by its scene object: {"do": "tap", "ui": "Detonate"}. A step with
// no "at" follows the one before it. Steps that move the pointer take a frame each, so a
// press and its release never land in the same frame. The whole script is checked before
// the run starts: an unknown step or a bad field is refused with its index and reason, and
// so is a step later than the run can reach.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/content_node.h"
#include "engine/core/engine.h"
#include "engine/core/result.h"

namespace Brakkon::app {

class ScriptRunner;

/// One kind of step: checks its fields (returns "" or the reason) and carries it out.
struct ScriptStepKind {
  std::function<std::string(const engine::ContentNode& step)> check;
  std::function<void(ScriptRunner& runner, const engine::ContentNode& step)> run;
  /// Steps that touch the pointer end the frame's batch of steps.
  bool usesPointer = false;
};

class ScriptRunner final : public engine::EngineSystem {
 public:
  ScriptRunner(engine::Engine& engine, std::function<engine::Vec2()> screenSize);
  ~ScriptRunner() override;

  /// Adds a kind of step (built in: press, move, release, tap, quit).
  void AddKind(std::string name, ScriptStepKind kind);
  /// The longest a script may run, in game seconds, when the run sets no frame count.
  static constexpr double kDefaultTimeLimit = 3600;
  /// Steps later than this (game seconds) are refused: the run ends before them.
  void SetTimeLimit(double seconds) { _timeLimit = seconds; }
  /// Parses and checks a script, or says what is wrong with it.
  engine::Status Load(std::string_view text, const std::string& fileName);
  /// Reads and loads a script file; a file that cannot be read is reported as such.
  engine::Status LoadFile(const std::string& path);
  bool Finished() const { return _next >= _steps.size() && !_releasePending; }

  void OnBeforeInput() override;

  engine::Engine& GetEngine() { return _engine; }
  /// Screen pixels for a step's "x" and "y" fractions or its "world" point.
  engine::Vec2 PointOf(const engine::ContentNode& step) const;
  /// The same, or the centre of the active interface element whose scene object is named by
  /// the step's "ui". False (logged) when there is no such element.
  bool ResolvePoint(const engine::ContentNode& step, engine::Vec2& pixels) const;
  /// Queues the release that ends a tap, for the next frame.
  void ReleaseNextFrame(engine::Vec2 pixels);

 private:
  struct Step {
    double at = 0;
    std::string kind;
    size_t index = 0;
  };
  engine::Engine& _engine;
  std::function<engine::Vec2()> _screenSize;
  std::map<std::string, ScriptStepKind, std::less<>> _kinds;
  struct Document;
  std::unique_ptr<Document> _doc;
  std::vector<Step> _steps;
  size_t _next = 0;
  double _timeLimit = kDefaultTimeLimit;
  bool _releasePending = false;
  engine::Vec2 _releaseAt;
  engine::Vec2 _pointer;
};

}  // namespace Brakkon::app
