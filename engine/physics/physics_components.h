#pragma once
// Registers the physics module's component types for content files (call once at start-up).

namespace engine {

void RegisterPhysicsComponents();

}  // namespace engine
