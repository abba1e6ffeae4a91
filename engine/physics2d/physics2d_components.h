#pragma once
// Registers the 2D physics component types for content files (call once at start-up).

namespace engine {

void RegisterPhysics2DComponents();

}  // namespace engine
