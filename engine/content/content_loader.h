#pragma once
// Reads a content file (JSON) into a template object tree.
//
// An object:   {"name": "Crate", "tag": "Glass", "layer": 16, "active": true,
//               "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z],
//               "components": [{"type": "RigidBody", "enabled": true, "mass": 2}, ...],
//               "children": [object, ...]}
// A copy of another template in place of an object:
//              {"template": "Props/Can", "name": "Can 1", "position": [...],
//               "components": [extra components],
//               "overrides": {"": {"RigidBody": {"mass": 3}}, "Label": {"active": false}}}
//   "overrides" maps a path inside the copy ("" is its root) to object keys and, per
//   component type, field values.
// A reference field: a path from the file's root object ("Walls/Left", "" for the root),
//   {"object": path}, or {"template": "Effects/Explosion"}; null for none.

#include <string>
#include <string_view>

#include "engine/content/resources.h"
#include "engine/core/content_node.h"

namespace engine {

/// Builds the template described by `text` (the content of `fileName`).
Loaded<SceneObject*> LoadTemplateFromText(Engine& engine, Resources* resources,
                                          std::string_view text, const std::string& fileName,
                                          const std::string& defaultName);

}  // namespace engine
