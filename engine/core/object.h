#pragma once
// Every scene object and component is an Object with a generation-checked id, so that a
// handle (Ref<T>) to it reads as empty once it is destroyed, instead of dangling.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/assert.h"

namespace engine {

struct ObjectId {
  uint32_t index = 0;  // 0 is never used: a default id is empty
  uint32_t generation = 0;
  constexpr bool operator==(const ObjectId&) const = default;
  constexpr bool Empty() const { return index == 0; }
};

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  ObjectId Id() const { return _id; }

  /// The live object with this id, or nullptr once it has been destroyed.
  static Object* Resolve(ObjectId id);
  /// How many objects are alive (for leak checks in tests).
  static size_t LiveCount();

 protected:
  Object();

 private:
  friend class Engine;
  /// Handles to the object read as empty from now on, as if it had been deleted; the object
  /// itself is deleted later (Engine::DestroyInSlices).
  void ReleaseId();

  ObjectId _id;
};

/// A handle to an object that may be destroyed. Reads as empty (nullptr) once the object
/// is gone. Copying and comparing are cheap; Get() is one table look-up.
template <class T>
class Ref {
 public:
  constexpr Ref() = default;
  constexpr Ref(std::nullptr_t) {}
  Ref(T* object) : _id(object ? static_cast<const Object*>(object)->Id() : ObjectId{}) {}

  T* Get() const {
    Object* o = Object::Resolve(_id);
    return o ? static_cast<T*>(o) : nullptr;
  }
  /// Reaching through an empty handle is a bug: test it (or use Get()) first.
  T* operator->() const {
    T* object = Get();
    BRAKKON_ASSERT(object != nullptr, "reached through an empty or destroyed Ref");
    return object;
  }
  T& operator*() const {
    T* object = Get();
    BRAKKON_ASSERT(object != nullptr, "dereferenced an empty or destroyed Ref");
    return *object;
  }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& other) const { return _id == other._id; }
  bool operator==(const T* other) const { return Get() == other; }
  /// True when this handle was never set (as opposed to set and since destroyed).
  bool Unset() const { return _id.Empty(); }
  ObjectId Id() const { return _id; }

 private:
  ObjectId _id;
};

}  // namespace engine
