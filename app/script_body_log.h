#pragma once
// The script step that writes where every loose rigid body of the scene is, so that a
// scripted run can tell what moved between two moments.

namespace Brakkon::app {

class ScriptRunner;

/// {"do": "log_bodies"}: one "body" event per dynamic rigid body of the active scene.
void AddBodyLogScriptStep(ScriptRunner& runner);

}  // namespace Brakkon::app
