#pragma once
// Meshes of simple shapes, centred on the origin, with normals and texture coordinates.

#include <string_view>

#include "engine/render/mesh.h"

namespace engine::primitives {

/// A 1 x 1 x 1 cube.
MeshPtr Cube();
/// A sphere of diameter 1.
MeshPtr Sphere(int segments = 24, int rings = 16);
/// A 1 x 1 square in the x-y plane facing -z (towards the default camera).
MeshPtr Quad();
/// A 10 x 10 square in the x-z plane facing up.
MeshPtr Plane();
/// A cylinder of diameter 1 and height 2 along y.
MeshPtr Cylinder(int segments = 24);
/// An open cone funnel, wide at the top: radius `bottom` at y = 0, `top` at y = height.
MeshPtr Funnel(float bottom, float top, float height, int segments = 32, int rings = 8);
/// "cube", "sphere", "quad", "plane", "cylinder" (case-insensitive); nullptr otherwise.
MeshPtr ByName(std::string_view name);

}  // namespace engine::primitives
