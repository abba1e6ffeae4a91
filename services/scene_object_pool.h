/*
 * Overrides the base pool's creation, hand-out and return steps, leaving the storage to the base
 * and adding only the change of active state; a null object passes through without one.
 */
#pragma once
// SceneObjectPool: a Pool of scene objects, switched on when taken and off when made or
// returned.

#include <utility>

#include "engine/core/object.h"
#include "engine/core/scene_object.h"
#include "services/pool.h"

namespace Brakkon {

class SceneObjectPool : public Pool<engine::Ref<engine::SceneObject>> {
  using Base = Pool<engine::Ref<engine::SceneObject>>;

 public:
  SceneObjectPool(Factory factory, Action reset, int initialCapacity)
      : Base(std::move(factory), std::move(reset), 0) {
    // The base is built with 0 and grown here because a virtual call made inside its constructor
    // would not reach the AddNewElement override below.
    Grow(initialCapacity);
  }
  explicit SceneObjectPool(Factory factory) : SceneObjectPool(std::move(factory), Action{}, 0) {}
  SceneObjectPool(Factory factory, int initialCapacity)
      : SceneObjectPool(std::move(factory), Action{}, initialCapacity) {}

  using Base::Get;
  /// The base's Get, then the object is activated.
  engine::Result<engine::Ref<engine::SceneObject>> Get(const Action& resetOverride) override {
    engine::Result<engine::Ref<engine::SceneObject>> item = Base::Get(resetOverride);
    if (engine::SceneObject* o = item.value.Get()) o->SetActive(true);
    return item;
  }

 protected:
  void ReturnToPoolInternal(engine::Ref<engine::SceneObject> element) override {
    // Must come before the move on the next line, which gives the reference away.
    if (engine::SceneObject* o = element.Get()) o->SetActive(false);
    Base::ReturnToPoolInternal(std::move(element));
  }
  engine::Ref<engine::SceneObject> AddNewElement() override {
    engine::Ref<engine::SceneObject> item = Base::AddNewElement();
    if (engine::SceneObject* o = item.Get()) o->SetActive(false);
    return item;
  }
};

}  // namespace Brakkon
