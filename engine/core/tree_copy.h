#pragma once
// What copying an object tree keeps while it runs: each source object's copy, and each
// source component beside its empty copy, whose fields are filled once every object of
// the tree exists (so that references into the tree can be re-pointed to the copy).
// Used by Engine::Instantiate and StagedCopy only.

#include <unordered_map>

#include "engine/core/fields.h"
#include "engine/core/object.h"

namespace engine {

class Component;

namespace detail {

class ObjectMap final : public CopyContext {
 public:
  Object* Map(Object* source) const override {
    auto it = map.find(source);
    return it == map.end() ? source : it->second;
  }
  std::unordered_map<Object*, Object*> map;
};

struct ComponentPair {
  const Component* source = nullptr;
  Component* copy = nullptr;
};

}  // namespace detail
}  // namespace engine
