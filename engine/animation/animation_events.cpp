/*
 * Keeps one table of operations keyed by component type and function name. Add appends or replaces
 * an entry and bumps the revision, which tells holders of looked-up calls to search again; Find
 * scans the table in order.
 */
#include "engine/animation/animation_events.h"

#include <memory>

namespace engine {
namespace {

struct Entry {
  const TypeInfo* type;
  std::string function;
  AnimationEventCall call;
};

// Entries stay put once added: animators keep pointers to their calls.
std::vector<std::unique_ptr<Entry>>& Entries() {
  static std::vector<std::unique_ptr<Entry>> entries;
  return entries;
}

unsigned gRevision = 0;

}  // namespace

void AnimationEvents::Add(const TypeInfo& type, std::string function, AnimationEventCall call) {
  ++gRevision;
  for (auto& e : Entries())
    if (e->type == &type && e->function == function) {
      // The entry itself stays, so a pointer already handed out by Find now reaches the new
      // operation.
      e->call = std::move(call);  // registering again replaces
      return;
    }
  Entries().push_back(std::make_unique<Entry>(Entry{&type, std::move(function), std::move(call)}));
}

const AnimationEventCall* AnimationEvents::Find(const TypeInfo& type, std::string_view function) {
  for (const auto& e : Entries())
    if (e->type == &type && e->function == function) return &e->call;
  return nullptr;
}

unsigned AnimationEvents::Revision() {
  return gRevision;
}

}  // namespace engine
