#pragma once
// The scripted step that drops an object into the room:
//
//   {"do": "drop", "template": "Props/Materials/WoodCrate", "world": [0, 3, 2]}
//
// places a copy of the template (a resource path inside the content folder) at the world
// point, as part of the spawned room, so a reset takes it away with the room.

namespace Brakkon::app {

class ScriptRunner;

void AddDropStep(ScriptRunner& runner);

}  // namespace Brakkon::app
