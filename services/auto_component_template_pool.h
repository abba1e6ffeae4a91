#pragma once
// AutoComponentTemplatePool<T>: a ComponentPool that fills itself with copies of a
// template component (its object tree is copied), each passed to `m_Initialize` when made.
// A template that has been destroyed makes no copies: Get then fails with "Failed to grow
// pool".

#include <utility>

#include "engine/core/engine.h"
#include "services/component_pool.h"

namespace Brakkon {

template <class T>
class AutoComponentTemplatePool : public ComponentPool<T> {
  using Base = ComponentPool<T>;

 public:
  using typename Base::Action;
  using typename Base::Factory;

  AutoComponentTemplatePool(engine::Ref<T> templateComponent, Action initialize, Action reset,
                            int initialCapacity)
      : Base(Base::DummyFactory(), std::move(reset), 0) {
    m_Initialize = std::move(initialize);
    m_Template = templateComponent;
    this->m_Factory = [this] { return TemplateFactory(); };
    // Grown only now that the real factory is in place.
    if (initialCapacity > 0) this->Grow(initialCapacity);
  }
  explicit AutoComponentTemplatePool(engine::Ref<T> templateComponent)
      : AutoComponentTemplatePool(templateComponent, Action{}, Action{}, 0) {}
  AutoComponentTemplatePool(engine::Ref<T> templateComponent, Action initialize)
      : AutoComponentTemplatePool(templateComponent, std::move(initialize), Action{}, 0) {}
  AutoComponentTemplatePool(engine::Ref<T> templateComponent, Action initialize, Action reset)
      : AutoComponentTemplatePool(templateComponent, std::move(initialize), std::move(reset), 0) {}
  AutoComponentTemplatePool(engine::Ref<T> templateComponent, int initialCapacity)
      : AutoComponentTemplatePool(templateComponent, Action{}, Action{}, initialCapacity) {}

  const engine::Ref<T>& GetTemplate() const { return m_Template; }

 protected:
  /// A copy of the template with m_Initialize applied; empty when the template is gone.
  engine::Ref<T> TemplateFactory() {
    T* source = m_Template.Get();
    if (!source) return {};
    engine::Ref<T> copy = source->GetEngine().Instantiate(*source);
    if (copy && m_Initialize) m_Initialize(copy);
    return copy;
  }

  engine::Ref<T> m_Template;
  Action m_Initialize;
};

}  // namespace Brakkon
