#pragma once
// Registers the render module's component types for content files (call once at start-up).

namespace engine {

void RegisterRenderComponents();

}  // namespace engine
