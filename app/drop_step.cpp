/*
 * Adds the "drop" step to the script runner as a pair of functions, one that checks a step's
 * fields and one that carries it out. The run half loads the template, copies it to the given
 * world point, attaches the copy to the active room if there is one, and records a "dropped"
 * event. Failures while running are logged and end the step without an event.
 */
#include "app/drop_step.h"

#include <string>

#include "app/script.h"
#include "engine/content/resources.h"
#include "engine/core/content_node.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "world/room_controller.h"

namespace Brakkon::app {

namespace {

// Returns an empty string for a valid step, otherwise what it lacks. RunDrop dereferences the same
// fields without testing them, so it relies on this check having passed.
std::string CheckDrop(const engine::ContentNode& step) {
  if (!step.Find("template").IsString()) return "needs \"template\", a resource path";
  const engine::ContentNode world = step.Find("world");
  if (!world.IsArray() || world.Size() != 3) return "needs \"world\", a point [x, y, z] in metres";
  // This tests that a number is present, not its value, so [0, 3, 2] passes.
  for (size_t i = 0; i < 3; ++i)
    if (!world.At(i).AsNumber()) return "needs \"world\", a point [x, y, z] in metres";
  return {};
}

void RunDrop(ScriptRunner& runner, const engine::ContentNode& step) {
  const std::string path = *step.Find("template").AsString();
  const engine::ContentNode world = step.Find("world");
  const engine::Vec3 point{static_cast<float>(*world.At(0).AsNumber()),
                           static_cast<float>(*world.At(1).AsNumber()),
                           static_cast<float>(*world.At(2).AsNumber())};
  if (!engine::Resources::Exists()) {
    engine::Log::Error("drop: no content is loaded");
    return;
  }
  // The resource loader refuses paths that leave the content folder.
  engine::Loaded<engine::SceneObject*> loaded = engine::Resources::Get().LoadTemplate(path);
  if (!loaded) {
    engine::Log::Error("drop: '" + path + "' cannot be loaded: " + loaded.error);
    return;
  }
  Brakkon::RoomController* rooms = Brakkon::RoomController::instance.Get();
  // Having no room controller or no spawned room is not an error; the copy then simply gets no
  // parent.
  engine::SceneObject* room = rooms ? rooms->SpawnedActiveRoom() : nullptr;
  engine::InstantiateOptions options;
  options.keepName = true;
  // Points at the local variable, which has to live until Instantiate returns.
  options.position = &point;
  engine::SceneObject* copy = runner.GetEngine().Instantiate(*loaded.value, options);
  if (!copy) {
    engine::Log::Error("drop: '" + path + "' could not be copied");
    return;
  }
  if (room) copy->GetTransform().SetParent(&room->GetTransform(), true);
  engine::EventLog::Write("dropped", {{"name", copy->GetName()}, {"position", point}});
}

}  // namespace

// Has to be called before the script is loaded, as Start does through AddScriptSteps.
void AddDropStep(ScriptRunner& runner) {
  runner.AddKind("drop", {CheckDrop, RunDrop});
}

}  // namespace Brakkon::app
