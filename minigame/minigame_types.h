#pragma once
// Registers the mini-game's component types for content files (call once at start-up).

namespace Raptor_Game {

void RegisterMiniGameTypes();

}  // namespace Raptor_Game
