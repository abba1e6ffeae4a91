#pragma once
// A headless mini-game world: the controller, the 2D physics at 50 steps a second, and the
// high score kept in memory instead of the settings store.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/testing/test_world.h"
#include "minigame/game_controller.h"
#include "minigame/high_score.h"

namespace Raptor_Game::test {

class MiniGameFixture : public ::testing::Test {
 protected:
  MiniGameFixture() {
    HighScore::SetBackend([this] { return storedBest; },
                          [this](int64_t v) {
                            storedBest = v;
                            ++saves;
                          });
    engine::SceneObject* o = world.Spawn("Game Controller");
    game = o->AddComponent<GameController>();
    game->StartingTime = 30;
    game->playerLayer = 1u << 9;
    game->Awake();  // again, now that the tuning is set (as a content file would have it)
  }
  ~MiniGameFixture() override { HighScore::SetBackend({}, {}); }

  engine::testing::TestWorld world{1.0 / 60.0};
  GameController* game = nullptr;
  int64_t storedBest = 0;
  int saves = 0;
};

}  // namespace Raptor_Game::test
