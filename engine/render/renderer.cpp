#include "engine/render/renderer.h"

#include "engine/render/render_registry.h"

namespace engine {

Renderer::~Renderer() {
  RenderRegistry::Remove(RenderRegistry::Get().renderers, this);
}

const MaterialPtr& Renderer::DefaultMaterial() {
  static const MaterialPtr material = [] {
    auto m = Material::Create(Shader::Default(), Color(0.9f, 0.9f, 0.9f));
    m->name = "Default";
    return m;
  }();
  return material;
}

Material* Renderer::GetMaterial() {
  if (!_ownsMaterial || !sharedMaterial) {
    const Material& source = sharedMaterial ? *sharedMaterial : *DefaultMaterial();
    auto copy = std::make_shared<Material>(source);
    copy->name = source.name + " (Instance)";
    sharedMaterial = std::move(copy);
    _ownsMaterial = true;
  }
  return sharedMaterial.get();
}

const Material& Renderer::DrawMaterial() const {
  return sharedMaterial ? *sharedMaterial : *DefaultMaterial();
}

void Renderer::ReserveEnabled(size_t count) {
  std::vector<Renderer*>& enabled = RenderRegistry::Get().renderers;
  enabled.reserve(enabled.size() + count);
}

void Renderer::OnEnable() {
  RenderRegistry::Add(RenderRegistry::Get().renderers, this);
}
void Renderer::OnDisable() {
  RenderRegistry::Remove(RenderRegistry::Get().renderers, this);
}

}  // namespace engine
