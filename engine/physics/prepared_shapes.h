#pragma once
// Collision shapes built ahead for colliders that are not in the physics world yet (a room
// copy prepared before it is switched on): a mesh's hull or triangle tree is costly to build
// in the frame its collider goes in. A built shape depends only on the mesh, the collider's
// scale and whether it may be concave, so the world takes a prepared shape when all three
// match and builds its own otherwise. Surfaces read in place over their cells (voxel walls)
// build nothing and are left out. Main thread only.

#include <cstddef>

namespace engine {
class SceneObject;
}

namespace engine::physics {

/// Builds the shapes of the mesh colliders of `root`'s tree (enabled, on objects active in
/// themselves and their parents) as the world would when they are enabled where they are,
/// in place of the shapes prepared before and not taken. Returns how many it built.
size_t PrepareMeshShapes(const SceneObject& root);
/// Shapes prepared and not taken yet.
size_t PreparedShapeCount();
/// Drops every prepared shape not taken.
void DropPreparedShapes();

}  // namespace engine::physics
