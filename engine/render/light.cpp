/*
 * Registers the light with the render registry while it is enabled and copies its settings and
 * transform into a LightData on request. The destructor also removes it, so the registry keeps no
 * pointer to a destroyed light.
 */
#include "engine/render/light.h"

#include "engine/core/transform.h"
#include "engine/render/render_registry.h"

namespace engine {

Light::~Light() {
  RenderRegistry::Remove(RenderRegistry::Get().lights, this);
}
void Light::OnEnable() {
  RenderRegistry::Add(RenderRegistry::Get().lights, this);
}
void Light::OnDisable() {
  RenderRegistry::Remove(RenderRegistry::Get().lights, this);
}

LightData Light::Data() const {
  LightData d;
  d.type = type;
  d.position = GetTransform().GetPosition();
  d.direction = GetTransform().Forward();
  d.color = color;
  d.intensity = intensity;
  d.range = range;
  return d;
}

}  // namespace engine
