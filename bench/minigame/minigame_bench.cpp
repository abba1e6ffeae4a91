// The mini-game's frame, headless and pinned to one core, with a full tower: the scene as it
// ships, stacked 60 storeys high (each with its workers, equipment and clocks), the raptor
// running and biting through a run. Prints the median, 99th percentile and worst frame of
// the whole runtime (input, game code, 2D physics, interface layout, audio) and, as its last
// line, `minigame worst frame ms: W` (the figure the 2 ms goal is about).
//
//   build/brakkon_minigame_bench [--cpu N] [--floors N]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/registration.h"
#include "bench/support/pin_core.h"
#include "engine/core/random.h"
#include "engine/physics2d/physics2d_system.h"
#include "engine/testing/test_world.h"
#include "engine/ui/ui_system.h"
#include "minigame/floor.h"
#include "minigame/game_controller.h"
#include "minigame/high_score.h"

using Brakkon::bench::PinToOneCore;

namespace {

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv) {
  int cpu = -1, floors = 60;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--cpu") cpu = std::atoi(argv[i + 1]);
    if (flag == "--floors") floors = std::atoi(argv[i + 1]);
  }
  std::printf("pinned to core %d\n", PinToOneCore(cpu));

  int64_t best = 0;  // the record stays in memory: the bench touches no settings
  Raptor_Game::HighScore::SetBackend([&] { return best; }, [&](int64_t v) { best = v; });
  engine::Random::Global().Seed(1);
  engine::testing::TestWorld world(1.0 / 60.0);
  Brakkon::app::RegisterComponentTypes();
  engine::UiSystem::Install(world.GetEngine());
  if (!world.UseSilentSound()) return 1;
  if (!world.UseAssets().RegisterScenes() || !world->GetScenes().LoadSceneNow("MiniGame")) {
    std::fprintf(stderr, "the MiniGame scene did not load\n");
    return 1;
  }
  world.Step(2);  // the ground floor has spawned the first storey

  // Stack the tower.
  std::vector<Raptor_Game::Floor*> all;
  world->FindObjectsOfType(all);
  Raptor_Game::Floor* top = nullptr;
  for (Raptor_Game::Floor* f : all)
    if (!top || f->index > top->index) top = f;
  for (int i = 0; top && i < floors; ++i) {
    top->FloorAdded = true;
    top = Raptor_Game::FloorGenerator::AddFloor(*top);
  }
  world.Step(60);  // workers and equipment settle
  auto& physics = engine::Physics2DSystem::Of(world.GetEngine());
  std::printf("tower: %d storeys, %zu bodies, %zu colliders\n", top ? top->index + 1 : 0,
              physics.BodyCount(), physics.ColliderCount());

  Raptor_Game::GameController::StartGame();
  engine::Input& input = world->GetInput();
  std::vector<double> frames;
  const int kFrames = 1200;
  frames.reserve(kFrames);
  for (int i = 0; i < kFrames; ++i) {
    // Run back and forth, jumping and biting, as a player would.
    if (i % 120 == 0) input.QueueKey(engine::Key::Right, (i / 120) % 2 == 0);
    if (i % 120 == 60) input.QueueKey(engine::Key::Left, (i / 120) % 2 == 0);
    if (i % 45 == 0) input.QueueKey(engine::Key::Space, true);
    if (i % 45 == 2) input.QueueKey(engine::Key::Space, false);
    if (i % 30 == 10) input.QueueKey(engine::Key::B, true);
    if (i % 30 == 12) input.QueueKey(engine::Key::B, false);
    const auto start = std::chrono::steady_clock::now();
    world.Step();
    const auto end = std::chrono::steady_clock::now();
    frames.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  std::printf("frames: %d, median %.3f ms, 99th percentile %.3f ms\n", kFrames,
              Percentile(frames, 0.5), Percentile(frames, 0.99));
  std::printf("minigame worst frame ms: %.3f\n", *std::max_element(frames.begin(), frames.end()));
  return 0;
}
