#pragma once
// A copy of an object tree (usually a template) made a little at a time, for a copy that
// must be ready the moment it is needed: a room reset switches on a copy made this way in
// the frames before it.
//
// Until Place, the copy belongs to no scene: it is never active, so searches of the scenes,
// physics, drawing, audio and events never see it. While it is made, only Awake runs on its
// components (on the objects, and in the order, that activating the tree would wake), so a
// component's own set-up (building its meshes and collision geometry, finding its parts) is
// done ahead; OnEnable and Start run when it is placed. A component's Awake must therefore
// keep to its own object tree; whatever reaches outside it (statics, events, shared state)
// belongs in OnEnable.
//
// Its components wake with random numbers of their own, forked from the game's generator
// when the copy is started without drawing from it: preparing a copy ahead leaves the
// sequence the running game draws as it was.
//
// The work is counted in units (one object made, one component's fields copied, one
// component woken), never in time, so that a run slicing it by a fixed budget per frame
// replays exactly. Main thread only.

#include <cstddef>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/tree_copy.h"

namespace engine {

class Engine;
class SceneObject;

class StagedCopy {
 public:
  /// Starts a copy of `original`, which must outlive it (templates do); nothing is made yet.
  /// `keepName`: the copy keeps the original's name instead of appending " (Copy)".
  StagedCopy(Engine& engine, const SceneObject& original, bool keepName = false);
  /// Destroys the copy (OnDestroy of whatever woke) unless it was placed.
  ~StagedCopy();
  StagedCopy(const StagedCopy&) = delete;
  StagedCopy& operator=(const StagedCopy&) = delete;

  /// Does up to `units` of work; true once the copy is complete. The first call also
  /// counts the work (Step(0) only counts).
  bool Step(size_t units);
  /// Finishes what is left.
  void Finish() { Step(static_cast<size_t>(-1)); }
  bool Ready() const { return _phase == Phase::Ready; }
  /// The units the whole copy takes: one per object, two per component (fields, Awake);
  /// 0 until the first step.
  size_t TotalUnits() const { return _totalUnits; }
  size_t UnitsDone() const { return _unitsDone; }
  const SceneObject& Original() const { return *_original; }

  /// The copy's root: nullptr before the first step, or once a component's Awake has
  /// destroyed it.
  SceneObject* Root() const { return _root.Get(); }
  /// Finishes the copy, makes its root a root of the active scene and activates it
  /// (OnEnable, then Start before its first update). The copy is the caller's from then on;
  /// this object is spent. Returns nullptr when the root no longer exists.
  SceneObject* Place();

 private:
  enum class Phase { Objects, Fields, Wake, Ready, Placed };
  void BeginWake();

  Engine& _engine;
  const SceneObject* _original;
  bool _keepName;
  bool _counted = false;
  Phase _phase = Phase::Objects;
  size_t _totalUnits = 0;
  size_t _unitsDone = 0;
  Ref<SceneObject> _root;
  Random _random;

  // Objects: sources whose children are still to be copied, with their copies.
  std::vector<std::pair<const SceneObject*, SceneObject*>> _stack;
  detail::ObjectMap _map;
  std::vector<detail::ComponentPair> _pairs;
  size_t _next = 0;  // the next pair (Fields) or component to wake (Wake)
  // Wake: the components to wake, in activation order (by id: an Awake may destroy some).
  std::vector<ObjectId> _toWake;
};

}  // namespace engine
