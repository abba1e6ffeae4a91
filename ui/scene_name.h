#pragma once
// The game's three scenes, by the number the scene buttons carry.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/fields.h"

namespace Brakkon {

enum class SceneName : int32_t { Brakkon = 0, MiniGame = 1, Menu = 2 };

}  // namespace Brakkon

template <>
struct engine::EnumNames<Brakkon::SceneName> {
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 3> kNames = {"Brakkon", "MiniGame", "Menu"};
  static constexpr std::array<Brakkon::SceneName, 3> kValues = {
      Brakkon::SceneName::Brakkon, Brakkon::SceneName::MiniGame, Brakkon::SceneName::Menu};
};
