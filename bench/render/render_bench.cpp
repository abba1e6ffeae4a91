// Drawing a room-sized scene: a few hundred meshes that share a handful of meshes and
// materials, a few thousand particles, lines and lights. Reports the frame time and the
// draw calls per frame. GL runs use an off-screen window (Mesa's software renderer when
// there is no GPU); the empty-scene run in the same process is the baseline.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "engine/core/engine.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/mesh_filter.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particle_system.h"
#include "engine/render/primitives.h"
#include "engine/render/render_settings.h"
#include "engine/render/render_system.h"
#include "engine/window/window.h"

namespace {

using namespace engine;

// Camera and sun come before the early return, so the empty run still has a view and a light, and
// the difference between the two runs is the cost of the content below.
void BuildRoom(Engine& engine, bool withContent) {
  SceneObject* cam = engine.CreateObject("Main Camera");
  cam->SetTag("MainCamera");
  cam->GetTransform().SetPosition({0, 3, -9});
  cam->GetTransform().LookAt({0, 1.5f, 2});
  cam->AddComponent<Camera>()->fieldOfView = 55;
  SceneObject* sun = engine.CreateObject("Sun");
  sun->GetTransform().SetRotation(Quat::Euler(50, 30, 0));
  sun->AddComponent<Light>();
  if (!withContent) return;
  for (int i = 0; i < 3; ++i) {
    SceneObject* lamp = engine.CreateObject("Lamp");
    lamp->GetTransform().SetPosition({-4.0f + 4.0f * static_cast<float>(i), 3.5f, 0});
    auto* l = lamp->AddComponent<Light>();
    l->type = LightType::Point;
    l->range = 6;
  }
  // Entries 0 and 5 are both cubes, so with i % 6 below 133 of the 400 pieces are cubes.
  const MeshPtr meshes[] = {primitives::Cube(), primitives::Sphere(),      primitives::Cylinder(),
                            primitives::Quad(), primitives::Sphere(12, 8), primitives::Cube()};
  std::vector<MaterialPtr> materials;
  // The colours run from (0.2, 0.8, 0.5) at m = 0 to (0.9, 0.24, 0.5) at m = 7, so the channels
  // stay between 0 and 1.
  for (int m = 0; m < 8; ++m)
    materials.push_back(Material::Create(
        nullptr,
        Color(0.2f + 0.1f * static_cast<float>(m), 0.8f - 0.08f * static_cast<float>(m), 0.5f)));
  // This becomes index 8, which i % 9 picks for 44 of the 400 pieces.
  materials.push_back(Material::Create(Shader::Find("Brakkon/Glass"), Color(0.8f, 0.9f, 1, 0.3f)));
  // Room shell.
  const auto add = [&](const Vec3& p, const Vec3& s, const MeshPtr& mesh, const MaterialPtr& mat) {
    SceneObject* o = engine.CreateObject("Piece");
    o->GetTransform().SetPosition(p);
    o->GetTransform().SetLocalScale(s);
    o->AddComponent<MeshFilter>()->sharedMesh = mesh;
    o->AddComponent<MeshRenderer>()->sharedMaterial = mat;
  };
  add({0, -0.1f, 0}, {14, 0.2f, 14}, meshes[0], materials[0]);
  add({0, 3, 7}, {14, 6, 0.2f}, meshes[0], materials[1]);
  add({-7, 3, 0}, {0.2f, 6, 14}, meshes[0], materials[1]);
  add({7, 3, 0}, {0.2f, 6, 14}, meshes[0], materials[1]);
  // Furniture and clutter: 400 pieces.
  for (int i = 0; i < 400; ++i) {
    // The pieces fill a 20 by 20 grid, x from -6 to 5.4 and z from -4 to 6.45, inside the walls.
    // Piece 47 is column 7 of row 2 at height step 5, so it sits at (-1.8, 1.7, -2.9).
    const float x = -6.0f + static_cast<float>(i % 20) * 0.6f;
    const float z = -4.0f + static_cast<float>((i / 20) % 20) * 0.55f;
    const float y = 0.2f + static_cast<float>(i % 7) * 0.3f;
    // The two remainders repeat together after 18 pieces, so the clutter uses 18 pairs of mesh and
    // material, not 54.
    add({x, y, z}, {0.3f, 0.3f, 0.3f}, meshes[static_cast<size_t>(i % 6)],
        materials[static_cast<size_t>(i % 9)]);
  }
  // Effects: 6 systems of 500 particles each.
  for (int i = 0; i < 6; ++i) {
    SceneObject* fx = engine.CreateObject("Fx");
    fx->GetTransform().SetPosition({-5.0f + 2.0f * static_cast<float>(i), 1.5f, 0});
    auto* ps = fx->AddComponent<ParticleSystem>();
    // With no steady rate the burst of 500 is the only source, and it fills maxParticles. A
    // lifetime of 1000 s is 60,000 frames of 1/60 s, which keeps the load steady while frames are
    // timed.
    ps->rateOverTime = 0;
    ps->loop = true;
    ps->duration = 1000;
    ps->startLifetime = 1000;
    ps->startSpeed = 0.2f;
    ps->maxParticles = 500;
    ps->bursts = {ParticleBurst{0, 500, 1, 0.01f}};
    // Stopped and then played, so that playback starts with the settings above.
    ps->Stop(true, true);
    ps->Play();
  }
  for (int i = 0; i < 4; ++i) {
    auto* line = engine.CreateObject("Line")->AddComponent<LineRenderer>();
    line->SetPositions({{-3, 1.0f + static_cast<float>(i) * 0.5f, 0},
                        {3, 1.0f + static_cast<float>(i) * 0.5f, 2}});
  }
}

void RunFrames(benchmark::State& state, Engine& engine, RenderSystem& renderer) {
  engine.Frame(1.0 / 60);  // uploads and first bursts outside the timing
  for (auto _ : state)
    engine.Frame(1.0 / 60);
  // Read once after the loop, so the counters show what the renderer holds after the last frame
  // and are not averaged over the run.
  const RenderStats& s = renderer.Stats();
  state.counters["drawCalls"] = s.drawCalls;
  state.counters["meshes"] = s.meshesDrawn;
  state.counters["particles"] = s.particlesDrawn;
}

// Installs the renderer with a null backend, so the time contains no GL work.
void Headless(benchmark::State& state) {
  Engine engine;
  RenderSystem* renderer = RenderSystem::Install(engine, nullptr);
  BuildRoom(engine, state.range(0) != 0);
  RunFrames(state, engine, *renderer);
}
BENCHMARK(Headless)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void OpenGl(benchmark::State& state) {
  // Only a default: a driver already named in the environment is kept. It has to be set before the
  // window is created, because SDL reads it when video starts.
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  WindowOptions options;
  options.width = 1280;
  options.height = 720;
  // With vsync on, the frame time would be held to the display's refresh rate.
  options.vsync = false;
  std::string error;
  std::unique_ptr<Window> window = Window::Create(options, error);
  // A machine that can't open a window or start GL reports a skipped benchmark with the reason.
  if (!window) {
    state.SkipWithError(error.c_str());
    return;
  }
  auto backend = CreateGlBackend(error);
  if (!backend) {
    state.SkipWithError(error.c_str());
    return;
  }
  {
    // The engine is local to this block, so it is destroyed while the window outside still exists.
    Engine engine;
    RenderSystem* renderer = RenderSystem::Install(engine, std::move(backend));
    BuildRoom(engine, state.range(0) != 0);
    // The setting is static and would carry over into later runs, so it is turned back on after
    // the frames.
    RenderSettings::SetShadows(state.range(0) != 2);
    RunFrames(state, engine, *renderer);
    RenderSettings::SetShadows(true);
  }
}
// 0: empty room (baseline), 1: full room, 2: full room without shadows.
BENCHMARK(OpenGl)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
