/*
 * Keeps a program-wide table of callable component methods and runs the calls that content files
 * wire to interface events. Loading checks that each method name is known; raising an event looks
 * the name up again and offers it to the target's components. A call that cannot be delivered is
 * logged and skipped, so the remaining calls still run.
 */
#include "engine/ui/ui_actions.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/persistent_call.h"

namespace engine {

namespace {
// A local static is built on first use, so registration works even from another file's static
// initialiser.
std::vector<UiActions::Entry>& Registry() {
  static std::vector<UiActions::Entry> entries;
  return entries;
}

// The name splits at its first dot: "UIGravity.SetX" needs both parts to match, while "SetX"
// matches that method on any type.
bool Matches(const UiActions::Entry& e, std::string_view method) {
  const size_t dot = method.find('.');
  if (dot == std::string_view::npos) return e.name == method;
  return e.type == method.substr(0, dot) && e.name == method.substr(dot + 1);
}
}  // namespace

void UiActions::Add(std::string_view type, std::string_view name, ActionArg arg, Invoker invoke) {
  // Type and name form the key, so overloads of one method cannot coexist: the later registration
  // replaces the earlier one's argument kind and invoker.
  for (Entry& e : Registry())
    if (e.type == type && e.name == name) {
      e.arg = arg;
      e.invoke = std::move(invoke);
      return;
    }
  Registry().push_back({std::string(type), std::string(name), arg, std::move(invoke)});
}

// The pointers lead into the registry's vector, so they are good only until Add next appends an
// entry.
void UiActions::Find(std::string_view method, std::vector<const Entry*>& out) {
  out.clear();
  for (const Entry& e : Registry())
    if (Matches(e, method)) out.push_back(&e);
}

bool UiActions::Exists(std::string_view method) {
  for (const Entry& e : Registry())
    if (Matches(e, method)) return true;
  return false;
}

namespace ui_fields {
void CheckCall(const PersistentCall& call, LoadContext& ctx) {
  if (call.method.empty()) {
    ctx.Error("an event call needs a \"method\"");
    return;
  }
  if (!UiActions::Exists(call.method))
    ctx.Error("unknown method \"" + call.method +
              "\" (methods are registered with UiActions::Register)");
}
}  // namespace ui_fields

void InvokeCalls(const std::vector<PersistentCall>& calls, const ActionValue& eventValue,
                 std::string_view owner) {
  if (calls.empty()) return;
  std::vector<const UiActions::Entry*> entries;
  for (const PersistentCall& call : calls) {
    SceneObject* target = call.target.Get();
    if (!target) {
      Log::Warning(Log::Join(owner, ": the target of \"", call.method, "\" is gone; skipped"));
      continue;
    }
    UiActions::Find(call.method, entries);
    bool done = false;
    // Components are tried in order and the search ends at the first one that accepts, so one call
    // runs at most one method.
    for (size_t i = 0; i < target->Components().size() && !done; ++i) {
      Component* c = target->Components()[i].get();
      if (!c->IsActiveAndEnabled()) continue;
      for (const UiActions::Entry* e : entries) {
        ActionValue v;
        v.kind = e->arg;
        // The event's value is used only when its kind equals the method's. A dynamic call from a
        // Bool event to a Float method falls back to the call's own floatArgument.
        const bool fromEvent = call.dynamic && eventValue.kind == e->arg;
        switch (e->arg) {
          case ActionArg::None:
            break;
          case ActionArg::Float:
            v.floatValue = fromEvent ? eventValue.floatValue : call.floatArgument;
            break;
          case ActionArg::Int:
            v.intValue = fromEvent ? eventValue.intValue : call.intArgument;
            break;
          case ActionArg::Bool:
            v.boolValue = fromEvent ? eventValue.boolValue : call.boolArgument;
            break;
          case ActionArg::String:
            v.stringValue = fromEvent ? eventValue.stringValue : call.stringArgument;
            break;
          case ActionArg::Object:
            v.objectValue = fromEvent ? eventValue.objectValue : call.objectArgument.Get();
            break;
        }
        // The invoker returns false when the component is not of the registering type; the next
        // entry is then tried.
        if (e->invoke(*c, v)) {
          done = true;
          break;
        }
      }
    }
    if (!done)
      Log::Warning(Log::Join(owner, ": '", target->Path(), "' has no enabled component with \"",
                             call.method, "\"; skipped"));
  }
}

}  // namespace engine
