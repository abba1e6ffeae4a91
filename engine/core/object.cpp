/*
 * Hands out object ids from a table of slots and turns ids back into pointers. Freed slots form a
 * linked list through nextFree and are reused before the table grows. A slot's generation changes
 * on release, so an id from an earlier use no longer matches.
 */
#include "engine/core/object.h"

#include <vector>

#include "engine/core/assert.h"

namespace engine {
namespace {

struct Slot {
  Object* object = nullptr;
  uint32_t generation = 1;
  uint32_t nextFree = 0;
};

// Slot 0 is reserved so that a zero id is always empty.
struct Registry {
  std::vector<Slot> slots = std::vector<Slot>(1);
  uint32_t freeHead = 0;
  size_t live = 0;
};

Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

}  // namespace

Object::Object() {
  Registry& r = TheRegistry();
  uint32_t index;
  if (r.freeHead != 0) {
    index = r.freeHead;
    r.freeHead = r.slots[index].nextFree;
  } else {
    index = static_cast<uint32_t>(r.slots.size());
    r.slots.emplace_back();
  }
  // Taken only after the table has grown, because growing can move the slots.
  Slot& s = r.slots[index];
  s.object = this;
  s.nextFree = 0;
  _id = {index, s.generation};
  ++r.live;
}

Object::~Object() {
  ReleaseId();
}

void Object::ReleaseId() {
  // An object released early comes here again from its destructor; the cleared id makes that
  // second call do nothing.
  if (_id.index == 0) return;
  Registry& r = TheRegistry();
  Slot& s = r.slots[_id.index];
  BRAKKON_ASSERT(s.object == this, "object registry slot does not match");
  s.object = nullptr;
  // If id {1, 1} is released, slot 1 moves to generation 2: the next object there gets {1, 2}, and
  // Resolve({1, 1}) returns nullptr.
  ++s.generation;
  if (s.generation == 0) s.generation = 1;
  s.nextFree = r.freeHead;
  r.freeHead = _id.index;
  --r.live;
  _id = {};
}

Object* Object::Resolve(ObjectId id) {
  if (id.index == 0) return nullptr;
  const Registry& r = TheRegistry();
  if (id.index >= r.slots.size()) return nullptr;
  const Slot& s = r.slots[id.index];
  return s.generation == id.generation ? s.object : nullptr;
}

size_t Object::LiveCount() {
  return TheRegistry().live;
}

}  // namespace engine
