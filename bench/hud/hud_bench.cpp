// The HUD's share of a frame: the room scene headless with every window closed, the room
// itself switched off so that only the interface and the scene's controllers run. Frames are
// measured in the thread's CPU time, alternately with the HUD on and off; the HUD's cost is
// the difference of the medians (aim: under 1 ms), and the allocations of a frame with the
// HUD on, once warm, are counted (aim: 0). Run it on one core:
//   build/brakkon_hud_bench [--cpu N]

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/particle_physics_bridge.h"
#include "app/registration.h"
#include "app/script.h"
#include "bench/support/pin_core.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/frame_timing.h"
#include "engine/core/random.h"
#include "engine/core/scene_object.h"
#include "engine/testing/allocation_counter.h"
#include "world/room_controller.h"

using Brakkon::bench::PinToOneCore;

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

// The room scene, assembled as the program does it, with an empty script.
struct Game {
  std::unique_ptr<engine::Engine> engine;
  std::unique_ptr<Brakkon::app::ParticlePhysicsBridge> particles;
  std::unique_ptr<engine::Resources> resources;

  Game() {
    Brakkon::app::Options options;
    options.headless = true;
    engine::Random::Global().Seed(1);
    engine = std::make_unique<engine::Engine>();
    Brakkon::app::RegisterComponentTypes();
    particles = std::make_unique<Brakkon::app::ParticlePhysicsBridge>();
    const auto root = engine::FindAssetsRoot("", "");
    if (std::string error = Brakkon::app::AddSystems(*engine, options, root); !error.empty())
      std::fprintf(stderr, "%s\n", error.c_str());
    resources = std::make_unique<engine::Resources>(*engine, root);
    engine::Resources::SetCurrent(resources.get());
    if (engine::Status scenes = resources->RegisterScenes(); !scenes)
      std::fprintf(stderr, "%s\n", scenes.error.c_str());
    engine->GetScenes().LoadSceneNow("Brakkon");
  }
  ~Game() {
    engine.reset();
    particles.reset();
    engine::Resources::SetCurrent(nullptr);
  }
  /// One frame's CPU time on this thread, ms.
  double Frame() {
    const int64_t start = engine::ThreadCpuNanoseconds();
    engine->Frame(kFrameSeconds);
    return static_cast<double>(engine::ThreadCpuNanoseconds() - start) / 1e6;
  }
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int cpu = -1;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--cpu") cpu = std::atoi(argv[i + 1]);
  std::printf("pinned to core %d\n", PinToOneCore(cpu));

  Game game;
  engine::SceneObject* hud = game.engine->FindObject("HUD");
  Brakkon::RoomController* rooms = Brakkon::RoomController::instance.Get();
  if (!hud || !rooms || !rooms->SpawnedActiveRoom()) {
    std::fprintf(stderr, "the room scene has no HUD or no room\n");
    return 1;
  }
  // The scene's fade-in and the first layout pass settle first.
  for (int i = 0; i < 60; ++i)
    game.Frame();
  rooms->SpawnedActiveRoom()->SetActive(false);
  for (int i = 0; i < 60; ++i)
    game.Frame();

  // Blocks of frames with the HUD on and off, interleaved so that the machine's load falls on
  // both alike.
  std::vector<double> on, off;
  constexpr int kBlocks = 20, kFramesPerBlock = 30;
  for (int block = 0; block < kBlocks; ++block) {
    for (bool active : {true, false}) {
      hud->SetActive(active);
      game.Frame();  // the switch itself is not a frame of either
      for (int i = 0; i < kFramesPerBlock; ++i)
        (active ? on : off).push_back(game.Frame());
    }
  }
  hud->SetActive(true);
  for (int i = 0; i < 30; ++i)
    game.Frame();
  size_t total = 0, most = 0;
  constexpr int kCounted = 300;
  for (int i = 0; i < kCounted; ++i) {
    engine::testing::AllocationCounter counter;
    game.Frame();
    total += counter.Count();
    most = std::max(most, counter.Count());
  }

  const double withHud = Median(on), without = Median(off);
  std::printf("frame with the HUD (room off): median %.3f ms\n", withHud);
  std::printf("frame without the HUD (room off): median %.3f ms\n", without);
  std::printf("HUD allocations per frame, windows closed: %.2f (most in one frame: %zu)\n",
              static_cast<double>(total) / kCounted, most);
  std::printf("hud frame cost ms: %.3f\n", std::max(0.0, withHud - without));
  return 0;
}
