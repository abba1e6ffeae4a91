#pragma once
// Copies of a fracturing pane made ahead, for the shards of its next fracture: a fracture
// then places ready copies and rewrites their outlines, meshes and collision points in
// storage they already have, instead of copying the pane once per shard. A pane and the
// heavy pieces it breaks into share one set.
//
// The copies are made outside every scene (engine::StagedCopy: never drawn, no bodies, not
// found by searches), a few a frame from the frame after the set was started or used, under
// one budget for all panes of the game: frames, never time, so replays stay exact. They are
// copied whole in one frame from a live intact member of the set, and destroyed with the set
// when its last member goes (a broken pane, a room reset).

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/staged_copy.h"

namespace engine {
class Engine;
class SceneObject;
}  // namespace engine

namespace Brakkon {

class BreakableSurface;

class ShardSpares {
 public:
  /// Shards of one fracture (its ten sites' cells).
  static constexpr size_t kShardsPerFracture = 10;
  /// The copies kept ready: two fractures' shards, so a pane and one heavy piece of it
  /// break from copies made ahead before the set is topped up.
  static constexpr size_t kCopies = 3 * kShardsPerFracture;
  /// Corners of outline each copy has room for (a shard of a four-cornered pane has at most
  /// 13); a larger outline still works, and makes its copy's storage grow.
  static constexpr size_t kCornersEach = 24;
  /// Copies made in one frame, over every set of the game.
  static constexpr size_t kCopiesPerFrame = 12;

  /// A new set for `pane` (its first source), filled from the next frame on.
  static std::shared_ptr<ShardSpares> Start(BreakableSurface& pane);
  explicit ShardSpares(engine::Engine& engine) : _engine(&engine) {}
  ~ShardSpares();
  ShardSpares(const ShardSpares&) = delete;
  ShardSpares& operator=(const ShardSpares&) = delete;

  /// A ready copy, or null when none is left. Refilling waits two frames, and until fewer
  /// than a fracture's shards are ready: topping up costs memory from the heap, so it waits
  /// for a set that could not serve the next fracture whole.
  std::unique_ptr<engine::StagedCopy> Take();
  /// The member later copies are made from, while it is live and intact.
  void SetSource(BreakableSurface* piece);
  BreakableSurface* Source() const;
  size_t ReadyCount() const { return _ready.size(); }
  /// Ready copies of every set alive in the program (for tests: none may outlive its room).
  static size_t LiveCopies() { return _liveCopies; }

  /// Makes up to `budget` copies if it may this frame; returns how many it made.
  size_t Refill(size_t budget);

 private:
  /// Gives a fresh copy's pane the room a shard needs.
  static void MakeRoom(engine::SceneObject& copy);

  engine::Engine* _engine;
  engine::Ref<BreakableSurface> _source;
  std::vector<std::unique_ptr<engine::StagedCopy>> _ready;
  uint64_t _lastTouched = 0;  // the frame it was started or last used
  bool _filled = false;       // full since it was started or last topped up from low
  static inline size_t _liveCopies = 0;
};

}  // namespace Brakkon
