/*
 * Keeps the list of enabled renderers and resolves which material each one draws with. OnEnable
 * and OnDisable add and remove a renderer through the slot it stores, and removal only leaves a
 * hole, so the other slots stay right until the list is compacted.
 */
#include "engine/render/renderer.h"

#include "engine/render/render_registry.h"

namespace engine {

// Covers a renderer destroyed while still listed; after OnDisable the slot is -1 and this does
// nothing.
Renderer::~Renderer() {
  RenderRegistry::Get().RemoveRenderer(*this);
}

void RenderRegistry::AddRenderer(Renderer& r) {
  if (r._registrySlot >= 0) return;
  // Holes are closed before the list would grow over them.
  if (_rendererHoles && _renderers.size() == _renderers.capacity()) CloseRendererHoles();
  r._registrySlot = static_cast<int32_t>(_renderers.size());
  _renderers.push_back(&r);
}

void RenderRegistry::RemoveRenderer(Renderer& r) {
  if (r._registrySlot < 0) return;
  _renderers[static_cast<size_t>(r._registrySlot)] = nullptr;
  r._registrySlot = -1;
  _rendererHoles = true;
}

void RenderRegistry::CloseRendererHoles() {
  size_t kept = 0;
  for (Renderer* r : _renderers) {
    if (!r) continue;
    // Slots must follow the move: [A, null, C] becomes [A, C] and C's slot goes from 2 to 1.
    // Writing never overtakes reading, so this works in place.
    r->_registrySlot = static_cast<int32_t>(kept);
    _renderers[kept++] = r;
  }
  _renderers.resize(kept);
  _rendererHoles = false;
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
  // The null test also catches an owned copy whose public pointer was cleared since.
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
  // Renderers() closes the holes first, so size() counts only enabled renderers.
  std::vector<Renderer*>& enabled = RenderRegistry::Get().Renderers();
  enabled.reserve(enabled.size() + count);
}

void Renderer::OnEnable() {
  RenderRegistry::Get().AddRenderer(*this);
}
void Renderer::OnDisable() {
  RenderRegistry::Get().RemoveRenderer(*this);
}

}  // namespace engine
