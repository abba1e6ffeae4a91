#pragma once
// Methods of components that content files may name as targets of interface events (a
// button's click, a slider's value change), so a scene wires "Gravity Panel" →
// UIGravity.OnButtonClickSetGravity(0.5) without code. Each game type registers its methods
// once at start-up, next to its component type:
//
//   UiActions::Register<UIGravity>("OnButtonClickSetGravity", &UIGravity::OnButtonClickSetGravity);
//
// A method takes nothing, or one float, int, bool, string or scene object. It is matched
// by dynamic_cast, so a method registered on a base class is found on derived components
// (and a virtual method runs its most derived override).

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"

namespace engine {

class SceneObject;

enum class ActionArg : uint8_t { None, Float, Int, Bool, String, Object };

/// The argument handed to an action.
struct ActionValue {
  ActionArg kind = ActionArg::None;
  float floatValue = 0;
  int intValue = 0;
  bool boolValue = false;
  std::string stringValue;
  SceneObject* objectValue = nullptr;
};

class UiActions {
 public:
  /// Calls the method on `component` when it is of the registering type; false otherwise.
  using Invoker = std::function<bool(Component& component, const ActionValue& value)>;

  struct Entry {
    std::string type;
    std::string name;
    ActionArg arg = ActionArg::None;
    Invoker invoke;
  };

  template <class C>
  static void Register(std::string_view name, void (C::*method)()) {
    Add(C::TypeName(), name, ActionArg::None, [method](Component& c, const ActionValue&) {
      C* t = dynamic_cast<C*>(&c);
      if (t) (t->*method)();
      return t != nullptr;
    });
  }
  template <class C>
  static void Register(std::string_view name, void (C::*method)(float)) {
    Add(C::TypeName(), name, ActionArg::Float, [method](Component& c, const ActionValue& v) {
      C* t = dynamic_cast<C*>(&c);
      if (t) (t->*method)(v.floatValue);
      return t != nullptr;
    });
  }
  template <class C>
  static void Register(std::string_view name, void (C::*method)(int)) {
    Add(C::TypeName(), name, ActionArg::Int, [method](Component& c, const ActionValue& v) {
      C* t = dynamic_cast<C*>(&c);
      if (t) (t->*method)(v.intValue);
      return t != nullptr;
    });
  }
  template <class C>
  static void Register(std::string_view name, void (C::*method)(bool)) {
    Add(C::TypeName(), name, ActionArg::Bool, [method](Component& c, const ActionValue& v) {
      C* t = dynamic_cast<C*>(&c);
      if (t) (t->*method)(v.boolValue);
      return t != nullptr;
    });
  }
  template <class C>
  static void Register(std::string_view name, void (C::*method)(const std::string&)) {
    Add(C::TypeName(), name, ActionArg::String, [method](Component& c, const ActionValue& v) {
      C* t = dynamic_cast<C*>(&c);
      if (t) (t->*method)(v.stringValue);
      return t != nullptr;
    });
  }
  template <class C>
  static void Register(std::string_view name, void (C::*method)(SceneObject*)) {
    Add(C::TypeName(), name, ActionArg::Object, [method](Component& c, const ActionValue& v) {
      C* t = dynamic_cast<C*>(&c);
      if (t) (t->*method)(v.objectValue);
      return t != nullptr;
    });
  }

  /// Registers (or replaces) `type`.`name`.
  static void Add(std::string_view type, std::string_view name, ActionArg arg, Invoker invoke);
  /// Entries for "Type.Method", or for "Method" on any type, in registration order.
  static void Find(std::string_view method, std::vector<const Entry*>& out);
  static bool Exists(std::string_view method);
};

}  // namespace engine
