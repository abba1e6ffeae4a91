#pragma once
// Text descriptions of objects and components for debugging, logs and bug reports; they
// come from the same field declarations that content files and copies use.

#include <string>

namespace engine {

class Component;
class SceneObject;

/// "RigidBody {mass: 2, drag: 0, ...}".
std::string Describe(const Component& component);
/// The object, its placement and components, then its children indented below it.
std::string DescribeTree(const SceneObject& root);

}  // namespace engine
