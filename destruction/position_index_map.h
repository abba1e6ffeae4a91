#pragma once
// A map from exact vertex positions to vertex indices for welding a mesh as it is built.
// Open addressing in one flat table: Clear() is O(1) (a new generation) and frees nothing,
// so a mesher that clears and refills it every re-mesh stops allocating once warm.

#include <bit>
#include <cstdint>
#include <vector>

#include "engine/math/vec.h"

namespace Brakkon {

class PositionIndexMap {
 public:
  /// Forgets every entry and keeps the memory.
  void Clear() {
    _count = 0;
    if (++_generation == 0) {  // wrapped: old stamps could read as current
      for (Slot& s : _slots)
        s.generation = 0;
      _generation = 1;
    }
  }

  /// Makes room for `entries` without growing later.
  void Reserve(size_t entries) {
    if (entries * 2 > _slots.size()) Rehash(std::bit_ceil(entries * 2));
  }

  /// The index stored for `position`, or -1.
  int32_t Find(const engine::Vec3& position) const {
    if (_slots.empty()) return -1;
    const engine::Vec3 key = Canonical(position);
    for (size_t i = Hash(key) & _mask;; i = (i + 1) & _mask) {
      const Slot& s = _slots[i];
      if (s.generation != _generation) return -1;
      if (s.key == key) return s.index;
    }
  }

  /// Stores `index` for `position` (which must not be present yet).
  void Insert(const engine::Vec3& position, int32_t index) {
    if ((_count + 1) * 2 > _slots.size()) Rehash(_slots.empty() ? 1024 : _slots.size() * 2);
    Place(Canonical(position), index);
    ++_count;
  }

  size_t Size() const { return _count; }
  size_t Capacity() const { return _slots.size() / 2; }

 private:
  struct Slot {
    engine::Vec3 key;
    int32_t index = 0;
    uint32_t generation = 0;
  };

  // -0 and +0 are the same position; adding +0 turns -0 into +0.
  static engine::Vec3 Canonical(const engine::Vec3& p) {
    return {p.x + 0.0f, p.y + 0.0f, p.z + 0.0f};
  }

  static size_t Hash(const engine::Vec3& p) {
    uint64_t h = std::bit_cast<uint32_t>(p.x);
    h = h * 0x9E3779B97F4A7C15ull ^ std::bit_cast<uint32_t>(p.y);
    h = h * 0x9E3779B97F4A7C15ull ^ std::bit_cast<uint32_t>(p.z);
    h ^= h >> 31;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 29;
    return static_cast<size_t>(h);
  }

  void Place(const engine::Vec3& key, int32_t index) {
    size_t i = Hash(key) & _mask;
    while (_slots[i].generation == _generation)
      i = (i + 1) & _mask;
    _slots[i] = {key, index, _generation};
  }

  void Rehash(size_t slotCount) {
    std::vector<Slot> old;
    old.swap(_slots);
    _slots.assign(slotCount, Slot{});
    _mask = slotCount - 1;
    const uint32_t oldGeneration = _generation;
    _generation = 1;
    for (const Slot& s : old)
      if (s.generation == oldGeneration) Place(s.key, s.index);
  }

  std::vector<Slot> _slots;
  size_t _mask = 0;
  size_t _count = 0;
  uint32_t _generation = 1;
};

}  // namespace Brakkon
