#pragma once
// ComponentPool<T>: a Pool of components whose scene objects are switched on when an item
// is taken and off when it is made or returned.

#include <utility>

#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "services/pool.h"

namespace Brakkon {

template <class T>
class ComponentPool : public Pool<engine::Ref<T>> {
  using Base = Pool<engine::Ref<T>>;

 public:
  using typename Base::Action;
  using typename Base::Factory;

  ComponentPool(Factory factory, Action reset, int initialCapacity)
      : Base(std::move(factory), std::move(reset), 0) {
    this->Grow(initialCapacity);
  }
  explicit ComponentPool(Factory factory) : ComponentPool(std::move(factory), Action{}, 0) {}
  ComponentPool(Factory factory, int initialCapacity)
      : ComponentPool(std::move(factory), Action{}, initialCapacity) {}

  using Base::Get;
  /// The base's Get, then the item's object is activated.
  engine::Result<engine::Ref<T>> Get(const Action& resetOverride) override {
    engine::Result<engine::Ref<T>> item = Base::Get(resetOverride);
    if (T* c = item.value.Get()) c->GetSceneObject().SetActive(true);
    return item;
  }

 protected:
  void ReturnToPoolInternal(engine::Ref<T> element) override {
    if (T* c = element.Get()) c->GetSceneObject().SetActive(false);
    Base::ReturnToPoolInternal(std::move(element));
  }
  engine::Ref<T> AddNewElement() override {
    engine::Ref<T> item = Base::AddNewElement();
    if (T* c = item.Get()) c->GetSceneObject().SetActive(false);
    return item;
  }
};

}  // namespace Brakkon
