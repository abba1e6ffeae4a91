/*
 * Enters the module's seven concrete component types in the engine's type table, one independent
 * call each; the abstract base Renderer is left out because GetBounds() is pure virtual, so no
 * object of it can exist.
 */
#include "engine/render/render_components.h"

#include "engine/core/type_info.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/trail_renderer.h"

namespace engine {

void RegisterRenderComponents() {
  ComponentTypes::Register<Camera>();
  ComponentTypes::Register<Light>();
  ComponentTypes::Register<MeshFilter>();
  ComponentTypes::Register<MeshRenderer>();
  ComponentTypes::Register<LineRenderer>();
  ComponentTypes::Register<TrailRenderer>();
  ComponentTypes::Register<ParticleSystem>();
}

}  // namespace engine
