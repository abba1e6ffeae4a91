#pragma once
// A call that a content file attaches to an interface event: the target object, the method
// (registered with UiActions, "Type.Method" or just "Method") and its argument. With
// "dynamic" the method receives the event's own value instead (a slider's value, a toggle's
// state). In a content file:
//
//   "onClick": [{"target": "Gravity", "method": "UIGravity.OnButtonClickSetGravity", "float": 0.5}]
//   "onValueChanged": [{"target": "", "method": "SliderChanged", "dynamic": true}]
//
// An unknown method is refused when the file is loaded. Calls run before the listeners that
// code subscribed, in the order listed.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/ui/ui_actions.h"

namespace engine {

struct PersistentCall {
  Ref<SceneObject> target;
  std::string method;
  float floatArgument = 0;
  int intArgument = 0;
  bool boolArgument = false;
  std::string stringArgument;
  Ref<SceneObject> objectArgument;
  /// Pass the event's own value, when the method takes a value of that kind.
  bool dynamic = false;

  template <class F>
  static void DeclareFields(F& f) {
    f("target", &PersistentCall::target);
    f("method", &PersistentCall::method);
    f("float", &PersistentCall::floatArgument);
    f("int", &PersistentCall::intArgument);
    f("bool", &PersistentCall::boolArgument);
    f("string", &PersistentCall::stringArgument);
    f("object", &PersistentCall::objectArgument);
    f("dynamic", &PersistentCall::dynamic);
  }
};

namespace ui_fields {
void CheckCall(const PersistentCall& call, LoadContext& ctx);
}

template <>
struct FieldCodec<PersistentCall> : RecordCodec<PersistentCall> {
  static void Load(PersistentCall& f, const ContentNode& n, LoadContext& ctx) {
    RecordCodec<PersistentCall>::Load(f, n, ctx);
    ui_fields::CheckCall(f, ctx);
  }
};

/// Runs each call in order. `eventValue` is what the event carries (kind None: nothing).
/// A call whose target is gone, or has no component with the method, is skipped with a
/// warning naming `owner`.
void InvokeCalls(const std::vector<PersistentCall>& calls, const ActionValue& eventValue,
                 std::string_view owner);

}  // namespace engine
