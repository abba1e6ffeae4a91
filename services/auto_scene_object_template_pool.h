#pragma once
// AutoSceneObjectTemplatePool: a SceneObjectPool that fills itself with copies of a template
// object tree, each passed to `m_Initialize` when made. A template that has been destroyed
// makes no copies: Get then fails with "Failed to grow pool".

#include <utility>

#include "engine/core/engine.h"
#include "services/scene_object_pool.h"

namespace Brakkon {

class AutoSceneObjectTemplatePool : public SceneObjectPool {
 public:
  AutoSceneObjectTemplatePool(engine::Ref<engine::SceneObject> templateObject, Action initialize,
                              Action reset, int initialCapacity)
      : SceneObjectPool(DummyFactory(), std::move(reset), 0) {
    m_Initialize = std::move(initialize);
    m_Template = templateObject;
    m_Factory = [this] { return TemplateFactory(); };
    // Grown only now that the real factory is in place.
    if (initialCapacity > 0) Grow(initialCapacity);
  }
  explicit AutoSceneObjectTemplatePool(engine::Ref<engine::SceneObject> templateObject)
      : AutoSceneObjectTemplatePool(templateObject, Action{}, Action{}, 0) {}
  AutoSceneObjectTemplatePool(engine::Ref<engine::SceneObject> templateObject, Action initialize)
      : AutoSceneObjectTemplatePool(templateObject, std::move(initialize), Action{}, 0) {}
  AutoSceneObjectTemplatePool(engine::Ref<engine::SceneObject> templateObject, Action initialize,
                              Action reset)
      : AutoSceneObjectTemplatePool(templateObject, std::move(initialize), std::move(reset), 0) {}
  AutoSceneObjectTemplatePool(engine::Ref<engine::SceneObject> templateObject, int initialCapacity)
      : AutoSceneObjectTemplatePool(templateObject, Action{}, Action{}, initialCapacity) {}

  const engine::Ref<engine::SceneObject>& GetTemplate() const { return m_Template; }

 protected:
  /// A copy of the template with m_Initialize applied; empty when the template is gone.
  engine::Ref<engine::SceneObject> TemplateFactory() {
    engine::SceneObject* source = m_Template.Get();
    if (!source) return {};
    engine::Ref<engine::SceneObject> copy = source->GetEngine().Instantiate(*source);
    if (copy && m_Initialize) m_Initialize(copy);
    return copy;
  }

  engine::Ref<engine::SceneObject> m_Template;
  Action m_Initialize;
};

}  // namespace Brakkon
