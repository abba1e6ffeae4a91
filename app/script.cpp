/*
 * Loads a JSON script, checks it whole, and plays it back as queued input while the engine runs.
 * Load turns the array into a list of times, kinds and indices, and OnBeforeInput walks that list
 * with a cursor, handing each due step to the function its kind registered. Kinds come from
 * AddKind and must be registered before Load, which refuses names it does not know. The run
 * functions read their fields without testing them, because the check of the same kind has already
 * passed. Pointer steps share the last pointer position, so a bare release lets go where the
 * pointer was left.
 */
#include "app/script.h"

#include <cmath>

#include "app/script_ui_target.h"

#include <nlohmann/json.hpp>

#include "engine/core/event_log.h"
#include "engine/core/input_file.h"
#include "engine/core/json_document.h"
#include "engine/core/log.h"
#include "engine/render/camera.h"

namespace Brakkon::app {

using engine::ContentNode;
using engine::Vec2;

// Owns the parsed JSON for as long as the runner lives: the steps hold only an index into it, and
// their fields are read again when they run.
struct ScriptRunner::Document {
  nlohmann::json json;
};

namespace {

// Returns an empty string when the step names exactly one kind of point, otherwise the reason.
// What passes here is what ResolvePoint and PointOf later read without testing.
std::string CheckPoint(const ContentNode& step) {
  if (const ContentNode ui = step.Find("ui"); ui.Exists()) {
    const auto name = ui.AsString();
    if (!name || name->empty())
      return "\"ui\" must be the name of an interface element's scene object";
    if (step.Find("world").Exists() || step.Find("x").Exists() || step.Find("y").Exists())
      return "give one of \"ui\", \"world\" or \"x\" and \"y\"";
    return {};
  }
  if (const ContentNode world = step.Find("world"); world.Exists()) {
    if (!world.IsArray() || world.Size() != 3)
      return "\"world\" must be a point [x, y, z] in metres";
    for (size_t i = 0; i < 3; ++i)
      if (!world.At(i).AsNumber()) return "\"world\" must be a point [x, y, z] in metres";
    if (step.Find("x").Exists() || step.Find("y").Exists())
      return "give either \"world\" or \"x\" and \"y\", not both";
    return {};
  }
  for (const char* key : {"x", "y"}) {
    auto v = step.Find(key).AsNumber();
    if (!v) return std::string("needs \"") + key + "\", a number from 0 to 1";
    if (*v < 0 || *v > 1) return std::string("\"") + key + "\" must be from 0 to 1";
  }
  return {};
}

std::string NoCheck(const ContentNode&) {
  return {};
}

}  // namespace

ScriptRunner::ScriptRunner(engine::Engine& engine, std::function<Vec2()> screenSize)
    : _engine(engine), _screenSize(std::move(screenSize)), _doc(std::make_unique<Document>()) {
  AddKind("press", {CheckPoint,
                    [](ScriptRunner& r, const ContentNode& s) {
                      // When the element is not on screen no press is queued and the pointer keeps
                      // its old position.
                      if (!r.ResolvePoint(s, r._pointer)) return;
                      r._engine.GetInput().QueueMouseButton(0, true, r._pointer);
                    },
                    true});
  AddKind("move", {CheckPoint,
                   [](ScriptRunner& r, const ContentNode& s) {
                     if (!r.ResolvePoint(s, r._pointer)) return;
                     r._engine.GetInput().QueueMouseMove(r._pointer);
                   },
                   true});
  AddKind("release",
          {[](const ContentNode& s) -> std::string {
             // A release needs no point. A lone "y" still goes to CheckPoint, which refuses it for
             // the absent "x", so the run function can look for "x" alone.
             if (s.Find("x").Exists() || s.Find("y").Exists() || s.Find("world").Exists() ||
                 s.Find("ui").Exists())
               return CheckPoint(s);
             return {};
           },
           [](ScriptRunner& r, const ContentNode& s) {
             // An element that cannot be found leaves the pointer where it is: the
             // held pointer is still let go.
             if (s.Find("x").Exists() || s.Find("world").Exists() || s.Find("ui").Exists())
               r.ResolvePoint(s, r._pointer);
             r._engine.GetInput().QueueMouseButton(0, false, r._pointer);
           },
           true});
  AddKind("tap", {CheckPoint,
                  [](ScriptRunner& r, const ContentNode& s) {
                    if (!r.ResolvePoint(s, r._pointer)) return;
                    // Only the press is queued here; OnBeforeInput sends the release in the next
                    // frame, at the same pixels.
                    r._engine.GetInput().QueueMouseButton(0, true, r._pointer);
                    r.ReleaseNextFrame(r._pointer);
                  },
                  true});
  AddKind("quit", {NoCheck, [](ScriptRunner& r, const ContentNode&) {
                     engine::EventLog::Write("quit");
                     r._engine.RequestQuit();
                   }});
}

ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::AddKind(std::string name, ScriptStepKind kind) {
  // A name registered twice keeps the later kind, so a built-in step can be replaced.
  _kinds[std::move(name)] = std::move(kind);
}

// Leaves the pixels untouched when it returns false, so callers can pass the shared pointer
// position directly.
bool ScriptRunner::ResolvePoint(const ContentNode& step, Vec2& pixels) const {
  const ContentNode ui = step.Find("ui");
  if (!ui.Exists()) {
    pixels = PointOf(step);
    return true;
  }
  const std::string name = *ui.AsString();
  if (std::optional<Vec2> centre = UiElementCentre(name)) {
    pixels = *centre;
    return true;
  }
  engine::Log::Error("script: no interface element named '" + name +
                     "' on screen; the step is skipped");
  return false;
}

// Fractions scale with the screen size at the moment the step runs: on a screen 1920 pixels wide,
// "x" 0.25 gives 480. A world point is projected through the camera as it stands in that frame, so
// the same step lands elsewhere if the camera has moved.
Vec2 ScriptRunner::PointOf(const ContentNode& step) const {
  const Vec2 size = _screenSize();
  if (const ContentNode world = step.Find("world"); world.Exists()) {
    const engine::Vec3 point{static_cast<float>(*world.At(0).AsNumber()),
                             static_cast<float>(*world.At(1).AsNumber()),
                             static_cast<float>(*world.At(2).AsNumber())};
    const engine::Camera* camera = engine::Camera::Main();
    if (!camera) {
      engine::Log::Error("script: no camera to aim at a world point; tapping the centre");
      return size * 0.5f;
    }
    const engine::Vec3 screen = camera->WorldToScreenPoint(point);
    return {screen.x, screen.y};
  }
  return {static_cast<float>(*step.Find("x").AsNumber()) * size.x,
          static_cast<float>(*step.Find("y").AsNumber()) * size.y};
}

void ScriptRunner::ReleaseNextFrame(Vec2 pixels) {
  _releasePending = true;
  _releaseAt = pixels;
}

engine::Status ScriptRunner::LoadFile(const std::string& path) {
  engine::Result<std::string> text = engine::ReadInputFile(path, engine::kMaxJsonFileBytes);
  if (!text) return engine::Fail("script " + text.error);
  return Load(text.value, path);
}

// Stops at the first bad step and names its index, counted from 0.
engine::Status ScriptRunner::Load(std::string_view text, const std::string& fileName) {
  using engine::Fail;
  engine::Result<nlohmann::json> parsed = engine::ParseJson(text, fileName);
  if (!parsed) return Fail(parsed.error);
  _doc->json = std::move(parsed.value);
  const ContentNode root(&_doc->json);
  if (!root.IsArray()) return Fail(fileName + ": a script is a JSON array of steps");
  std::vector<Step> steps;
  double previous = 0;
  for (size_t i = 0; i < root.Size(); ++i) {
    const ContentNode s = root.At(i);
    const std::string where = fileName + ": step " + std::to_string(i);
    if (!s.IsObject()) return Fail(where + ": a step is an object");
    auto kind = s.Find("do").AsString();
    if (!kind) return Fail(where + ": needs \"do\", the kind of step");
    auto it = _kinds.find(*kind);
    if (it == _kinds.end()) {
      std::string known;
      for (const auto& [name, k] : _kinds)
        known += (known.empty() ? "" : ", ") + name;
      return Fail(where + ": unknown step \"" + *kind + "\" (known: " + known + ")");
    }
    // A step without "at" inherits the time of the one before it, or 0 if it is the first. Times
    // are not sorted: after a step at 2.0, one at 1.0 keeps its place and runs once the first has
    // been taken.
    double at = previous;
    if (auto a = s.Find("at"); a.Exists()) {
      auto v = a.AsNumber();
      // The finite test matters because a NaN would pass both comparisons and then never come due.
      if (!v || !std::isfinite(*v) || *v < 0)
        return Fail(where + ": \"at\" must be a time in seconds, 0 or more");
      if (*v > _timeLimit)
        return Fail(where + ": \"at\" is " + engine::Log::Join(*v) + " s, after the run ends at " +
                    engine::Log::Join(_timeLimit) + " s");
      at = *v;
    }
    if (std::string reason = it->second.check(s); !reason.empty())
      return Fail(where + " (\"" + *kind + "\"): " + reason);
    previous = at;
    steps.push_back({at, *kind, i});
  }
  _steps = std::move(steps);
  _next = 0;
  return {};
}

// Runs the steps that are due, in list order, up to and including the first one that uses the
// pointer. Two taps due together therefore take three frames: press, release, second press.
void ScriptRunner::OnBeforeInput() {
  if (_releasePending) {
    _releasePending = false;
    _engine.GetInput().QueueMouseButton(0, false, _releaseAt);
    return;  // the release has this frame to itself
  }
  const double now = _engine.GetClock().GameTime();
  const ContentNode root(&_doc->json);
  // The small tolerance lets a step run in its own frame when summed frame times fall a hair
  // short, such as 0.4999999999 for 0.5.
  while (_next < _steps.size() && _steps[_next].at <= now + 1e-9) {
    // The cursor moves on before the step runs, so a step that finds no target is skipped, not
    // tried again.
    const Step& step = _steps[_next++];
    const ScriptStepKind& kind = _kinds.at(step.kind);
    kind.run(*this, root.At(step.index));
    // The second condition covers kinds that ask for a delayed release without being marked as
    // pointer steps; going on could queue another press before that release.
    if (kind.usesPointer || _releasePending) break;
  }
}

}  // namespace Brakkon::app
