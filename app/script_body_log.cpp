/*
 * Adds the "log_bodies" step, which writes a snapshot of the moving bodies to the event log. Each
 * run searches the engine afresh, so bodies created or destroyed since the last snapshot are
 * accounted for. The step does not use the pointer, so other steps due at the same time can run in
 * the same frame.
 */
#include "app/script_body_log.h"

#include <string>
#include <vector>

#include "app/script.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/physics/rigid_body.h"

namespace Brakkon::app {
namespace {

/// The body's place in its hierarchy ("Room/Props/Can 4"): names alone repeat.
std::string PathOf(const engine::Transform& t) {
  // Climbs from the body to the root, putting each parent in front: "Can 4", then "Props/Can 4",
  // then "Room/Props/Can 4".
  std::string path = t.GetSceneObject().GetName();
  for (const engine::Transform* p = t.GetParent(); p; p = p->GetParent())
    path = p->GetSceneObject().GetName() + "/" + path;
  return path;
}

}  // namespace

void AddBodyLogScriptStep(ScriptRunner& runner) {
  runner.AddKind("log_bodies", {[](const engine::ContentNode&) { return std::string(); },
                                [](ScriptRunner& r, const engine::ContentNode&) {
                                  std::vector<engine::RigidBody*> bodies;
                                  r.GetEngine().FindObjectsOfType(bodies);
                                  for (const engine::RigidBody* body : bodies) {
                                    // Kinematic bodies are moved by code, not by forces, so they
                                    // would only add noise to a comparison.
                                    if (body->isKinematic) continue;
                                    const engine::Transform& t = body->GetTransform();
                                    engine::EventLog::Write("body",
                                                            {{"name", PathOf(t)},
                                                             {"position", t.GetPosition()},
                                                             {"speed", body->GetVelocity().Length()},
                                                       {"spin", body->GetAngularVelocity().Length()},
                                                       {"sleeping", body->IsSleeping()}});
                                  }
                                }});
}

}  // namespace Brakkon::app
