/*
 * Copies an object tree in slices, so the cost can be spread over several calls. Step moves
 * through creating the objects, copying their fields and waking their components, carrying unspent
 * budget from one phase into the next. Place completes the work and hands the root to the engine;
 * a copy dropped before that is destroyed. Waking draws from a random generator of its own.
 */
#include "engine/core/staged_copy.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

namespace engine {
namespace {

// Units of the copy of `original`: what Instantiate would make of it.
size_t CountUnits(const SceneObject& original) {
  // One unit per object and two per creatable component other than the Transform: one for its
  // fields, one for waking. Two objects with three such components in all make 2 + 6 = 8.
  size_t units = 0;
  std::vector<const SceneObject*> stack{&original};
  while (!stack.empty()) {
    const SceneObject* o = stack.back();
    stack.pop_back();
    ++units;
    for (const auto& c : o->Components())
      if (c.get() != &o->GetTransform() && c->GetType().create) units += 2;
    for (const Transform* child : o->GetTransform().Children())
      stack.push_back(&child->GetSceneObject());
  }
  return units;
}

}  // namespace

StagedCopy::StagedCopy(Engine& engine, const SceneObject& original, bool keepName)
    : _engine(engine), _original(&original), _keepName(keepName) {
  // The seed is drawn from a copy of the global generator, so starting a staged copy does not
  // advance the game's own sequence.
  Random fork = Random::Global();
  _random.Seed((static_cast<uint64_t>(fork.NextBits()) << 32) | fork.NextBits());
}

StagedCopy::~StagedCopy() {
  if (_phase == Phase::Placed) return;
  if (SceneObject* root = _root.Get()) _engine.DestroyImmediate(root);
}

bool StagedCopy::Step(size_t units) {
  if (!_counted) {
    _totalUnits = CountUnits(*_original);
    _counted = true;
  }
  size_t done = 0;
  const auto spend = [&] {
    ++done;
    ++_unitsDone;
  };
  if (_phase == Phase::Objects && units > 0) {
    if (!_root) {
      SceneObject* root = _engine.CopyShell(*_original, nullptr, nullptr, false, _map, _pairs);
      if (!_keepName) root->SetName(root->GetName() + " (Copy)");
      _root = root;
      _stack.emplace_back(_original, root);
      spend();
    }
    // The order of Instantiate: each object's children in order, depth first.
    while (!_stack.empty() && done < units) {
      // The budget is checked between parents, not between children: with 2 units left, a parent
      // of five still gets all five copies. The stack keeps raw pointers between calls, so the
      // original tree must stay alive meanwhile.
      auto [src, dst] = _stack.back();
      _stack.pop_back();
      for (const Transform* child : src->GetTransform().Children()) {
        SceneObject* childCopy =
            _engine.CopyShell(child->GetSceneObject(), dst, nullptr, false, _map, _pairs);
        _stack.emplace_back(&child->GetSceneObject(), childCopy);
        spend();
      }
    }
    if (!_stack.empty() || done >= units) return false;
    _phase = Phase::Fields;
    _next = 0;
  }
  if (_phase == Phase::Fields) {
    for (; _next < _pairs.size() && done < units; ++_next) {
      Engine::CopyFields(_pairs[_next], _map);
      spend();
    }
    if (_next < _pairs.size()) return false;
    BeginWake();
  }
  if (_phase == Phase::Wake) {
    // The private generator stands in for the global one during wake callbacks and its progress is
    // saved afterwards. The game's sequence is unaffected, and the copy's draws continue across
    // steps.
    Random& game = Random::Global();
    const Random gameState = game;
    game = _random;
    for (; _next < _toWake.size() && done < units; ++_next) {
      // Looked up by id because an earlier callback may have destroyed the component; its unit is
      // spent either way.
      if (auto* c = static_cast<Component*>(Object::Resolve(_toWake[_next])))
        _engine.WakeStaged(*c);
      spend();
    }
    _random = game;
    game = gameState;
    if (_next < _toWake.size()) return false;
    _toWake.clear();
    _phase = Phase::Ready;
  }
  return _phase == Phase::Ready || _phase == Phase::Placed;
}

void StagedCopy::BeginWake() {
  // The copy map and the pairs are only needed while fields are copied.
  _map.map.clear();
  _pairs.clear();
  _phase = Phase::Wake;
  _next = 0;
  _toWake.clear();
  // Half the total covers two units per component, so the list needs no regrowth.
  _toWake.reserve(_totalUnits / 2);
  // Activation wakes an active object's components in order, then its children in order,
  // and nothing under an inactive object.
  std::vector<const SceneObject*> stack;
  if (const SceneObject* root = _root.Get(); root && root->IsActiveSelf()) stack.push_back(root);
  while (!stack.empty()) {
    const SceneObject* o = stack.back();
    stack.pop_back();
    for (const auto& c : o->Components())
      if (c.get() != &o->GetTransform()) _toWake.push_back(c->Id());
    const auto& children = o->GetTransform().Children();
    // Pushed in reverse so the first child is popped first.
    for (size_t i = children.size(); i-- > 0;)
      if (children[i]->GetSceneObject().IsActiveSelf())
        stack.push_back(&children[i]->GetSceneObject());
  }
  // Components under inactive objects are not woken: their units are done.
  const size_t remaining = _totalUnits - _unitsDone;
  // With 8 units in all, 5 done and 2 components to wake, 3 remain, so 1 is added and the two
  // wakes end at 8.
  if (remaining > _toWake.size()) _unitsDone += remaining - _toWake.size();
}

SceneObject* StagedCopy::Place() {
  if (_phase == Phase::Placed) return nullptr;
  Finish();
  // Marked before the engine call, so the destructor leaves the root alone and another Place
  // returns null.
  _phase = Phase::Placed;
  SceneObject* root = _root.Get();
  if (root) _engine.PlaceStaged(*root);
  return root;
}

}  // namespace engine
