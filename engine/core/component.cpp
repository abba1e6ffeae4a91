/*
 * Answers a component's questions about placement, tag and engine by forwarding them to its owning
 * object, and turns enable switches and routine requests into engine calls.
 */
#include "engine/core/component.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace engine {

Component::~Component() = default;

Transform& Component::GetTransform() const {
  return _owner->GetTransform();
}
Engine& Component::GetEngine() const {
  return _owner->GetEngine();
}
const std::string& Component::GetTag() const {
  return _owner->GetTag();
}
bool Component::CompareTag(std::string_view tag) const {
  return _owner->CompareTag(tag);
}

void Component::SetEnabled(bool enabled) {
  if (_enabled == enabled) return;
  _enabled = enabled;
  // With no owner yet, or once destruction is queued, only the flag changes and no hook runs.
  if (!_owner || _destroyQueued) return;
  Engine& e = _owner->GetEngine();
  if (enabled && _owner->IsActiveInHierarchy() && !_live) {
    // Awake must come before the first OnEnable, and a component may get here without having been
    // awake.
    if (!_awake) e.ComponentAwake(*this);
    e.ComponentEnable(*this);
  } else if (!enabled && _live) {
    e.ComponentDisable(*this);
  }
}

RoutineHandle Component::StartRoutine(Routine routine) {
  // Disabling stops a component's routines, so one started while not live would escape that stop.
  if (!_live) {
    Log::Warning("StartRoutine refused: '" + GetType().name + "' on '" + _owner->GetName() +
                 "' is not active and enabled");
    return {};
  }
  return GetEngine().GetRoutines().Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
  GetEngine().GetRoutines().Stop(handle);
}

void Component::StopAllRoutines() {
  GetEngine().GetRoutines().StopAll(this);
}

}  // namespace engine
