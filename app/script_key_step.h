#pragma once
// The script step that holds or lets go of a key:
//   {"do": "key", "name": "space", "state": "down"}
// Names as SDL spells the keys, in lower case ("left", "right", "up", "down", "a", "d", "w",
// "e", "s", "b", "r", "space", "escape", "1".."5"); "state" is "down" or "up".

namespace Brakkon::app {

class ScriptRunner;

void AddKeyScriptStep(ScriptRunner& runner);

}  // namespace Brakkon::app
