#pragma once
// Run-time description of a component type: its name in content files, how to make one,
// its declared fields and which per-frame hooks it overrides (only those components join
// the per-frame lists).

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/fields.h"

namespace engine {

class Component;
class LoadContext;

enum ComponentHook : uint32_t {
  kHookUpdate = 1u << 0,
  kHookFixedUpdate = 1u << 1,
  kHookLateUpdate = 1u << 2,
  kHookCollision = 1u << 3,          // overrides any of OnCollisionEnter / Stay / Exit
  kHookTrigger = 1u << 4,            // overrides any of OnTriggerEnter / Stay / Exit
  kHookJointBreak = 1u << 5,         // overrides OnJointBreak
  kHookCollisionStay = 1u << 6,      // overrides OnCollisionStay
  kHookTriggerStay = 1u << 7,        // overrides OnTriggerStay
  kHookParticleCollision = 1u << 8,  // overrides OnParticleCollision
};

struct TypeInfo {
  std::string name;
  Component* (*create)() = nullptr;
  /// The address of the declaring type inside a component (for field access).
  void* (*self)(Component*) = nullptr;
  const void* (*selfConst)(const Component*) = nullptr;
  const FieldList* fields = nullptr;
  uint32_t hooks = 0;
  /// The type's checks of its loaded fields (limits on sizes and counts), or nullptr.
  void (*checkLoaded)(const Component*, LoadContext&) = nullptr;
};

/// Puts this in the public part of every component class:
///   class RigidBody : public Component { BRAKKON_COMPONENT(RigidBody) ... };
#define BRAKKON_COMPONENT(Type)                        \
 public:                                               \
  using ThisComponentType = Type;                      \
  static constexpr std::string_view TypeName() {       \
    return #Type;                                      \
  }                                                    \
  const ::engine::TypeInfo& GetType() const override { \
    return ::engine::TypeOf<Type>();                   \
  }                                                    \
                                                       \
 private:

template <class T>
const TypeInfo& TypeOf();

/// Component types by name, for content files. Register each type once at start-up.
class ComponentTypes {
 public:
  static void Add(const TypeInfo& type);
  template <class T>
  static void Register() {
    Add(TypeOf<T>());
  }
  static const TypeInfo* Find(std::string_view name);
  static std::vector<std::string> Names();
};

}  // namespace engine
