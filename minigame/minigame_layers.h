#pragma once
// The mini-game's physics layers (it has its own scene, so they reuse numbers free there).

#include <cstdint>

namespace Raptor_Game::layers {

inline constexpr int kEnvironment = 8;  // walkable floor parts and walls
inline constexpr int kPlayer = 9;       // the raptor
inline constexpr int kPrey = 10;        // workers and equipment
inline constexpr int kPickup = 11;      // clock pick-ups and floor triggers

constexpr uint32_t Mask(int layer) {
  return 1u << layer;
}

}  // namespace Raptor_Game::layers
