#pragma once
// The base of everything that draws (meshes, lines, trails, particles): a shared material,
// the renderer's own copy on request, and world-space bounds. Disable the component to hide
// it.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/math/bounds.h"
#include "engine/render/material.h"
#include "engine/render/render_fields.h"

namespace engine {

class Renderer : public Component {
  BRAKKON_COMPONENT(Renderer)

 public:
  ~Renderer() override;

  /// The material shared with every renderer that uses it. Null draws with the default
  /// white lit material.
  MaterialPtr sharedMaterial;

  /// This renderer's own material: on the first call a copy of the shared one (or of the
  /// default) replaces it, so changes affect this renderer only. Later calls return the same
  /// copy until a new shared material is set.
  Material* GetMaterial();
  void SetSharedMaterial(MaterialPtr material) {
    sharedMaterial = std::move(material);
    _ownsMaterial = false;
  }
  /// The material drawn with (never null).
  const Material& DrawMaterial() const;

  /// World-space box around what this renderer draws.
  virtual Bounds GetBounds() const = 0;

  void OnEnable() override;
  void OnDisable() override;

  template <class F>
  static void DeclareFields(F& f) {
    f("material", &Renderer::sharedMaterial);
  }

  /// The default material (white, lit) used when none is set.
  static const MaterialPtr& DefaultMaterial();
  /// Makes room for `count` more enabled renderers than there are now, so that enabling
  /// them later (the pieces of a broken object) allocates nothing.
  static void ReserveEnabled(size_t count);

 private:
  friend struct RenderRegistry;
  bool _ownsMaterial = false;
  /// Its place in the registry's list of enabled renderers, -1 while not in it.
  int32_t _registrySlot = -1;
};

}  // namespace engine
