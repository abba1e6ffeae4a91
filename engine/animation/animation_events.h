#pragma once
// Operations that clip events may call, registered per component type:
//
//   class Player : public Component {
//     BRAKKON_COMPONENT(Player)
//    public:
//     void BiteCheck();
//     void Footstep(const AnimationEventArgs& e);   // may read the event's arguments
//     template <class F> static void DeclareAnimationEvents(F& f) {
//       f("BiteCheck", &Player::BiteCheck);
//       f("Footstep", &Player::Footstep);
//     }
//   };
//   AnimationEvents::Register<Player>();   // once at start-up, beside ComponentTypes
//
// When a clip reaches an event, the animator calls the operation of that name on every
// component of its own object whose type registered it, in component order.

#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/component.h"

namespace engine {

/// What an operation called by a clip event receives.
struct AnimationEventArgs {
  std::string_view function;
  std::string_view stringParameter;
  float floatParameter = 0;
  int intParameter = 0;
  /// The clip and state that raised it.
  std::string_view clip;
  std::string_view state;
  int layer = 0;
};

using AnimationEventCall = std::function<void(Component&, const AnimationEventArgs&)>;

class AnimationEvents {
 public:
  /// Registers the operations T lists in `static void DeclareAnimationEvents(F& f)`.
  template <class T>
  static void Register();
  /// Registers one operation of a component type.
  static void Add(const TypeInfo& type, std::string function, AnimationEventCall call);
  /// The operation `function` of this type, or nullptr.
  static const AnimationEventCall* Find(const TypeInfo& type, std::string_view function);
  /// Changes each time an operation is added (animators re-find their receivers).
  static unsigned Revision();

 private:
  template <class T>
  class Builder {
   public:
    template <class C>
    Builder& operator()(std::string_view function, void (C::*method)()) {
      static_assert(std::is_base_of_v<C, T>, "the operation must belong to the type or a base");
      Add(TypeOf<T>(), std::string(function),
          [method](Component& c, const AnimationEventArgs&) { (static_cast<T&>(c).*method)(); });
      return *this;
    }
    template <class C>
    Builder& operator()(std::string_view function, void (C::*method)(const AnimationEventArgs&)) {
      static_assert(std::is_base_of_v<C, T>, "the operation must belong to the type or a base");
      Add(TypeOf<T>(), std::string(function),
          [method](Component& c, const AnimationEventArgs& e) { (static_cast<T&>(c).*method)(e); });
      return *this;
    }
  };
};

template <class T>
void AnimationEvents::Register() {
  Builder<T> builder;
  T::DeclareAnimationEvents(builder);
}

}  // namespace engine
