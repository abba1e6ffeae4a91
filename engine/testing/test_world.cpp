/*
 * Drives an Engine without a display: content is loaded through a Resources object owned here,
 * input is queued, and frames then run at one fixed time step. Queued input and spawned objects
 * are advanced by Step, which the other stepping methods go through.
 */
#include "engine/testing/test_world.h"

#include "engine/audio/audio_system.h"

#include <cmath>

namespace engine::testing {

TestWorld::TestWorld(double frameSeconds)
    : _engine(std::make_unique<Engine>()), _frameSeconds(frameSeconds) {}

// The engine goes first because members die in reverse order, which would destroy the Resources it
// was built with before it. The current pointer is cleared only if it still names this world's
// Resources.
TestWorld::~TestWorld() {
  _engine.reset();
  if (_resources && Resources::Exists() && &Resources::Get() == _resources.get())
    Resources::SetCurrent(nullptr);
}

// A second call destroys the earlier Resources, so references to it end there.
Resources& TestWorld::UseAssets(const std::filesystem::path& root) {
  _resources = std::make_unique<Resources>(*_engine, root);
  Resources::SetCurrent(_resources.get());
  return *_resources;
}

Loaded<SceneObject*> TestWorld::SpawnTemplate(std::string_view resourcePath, bool keepName) {
  if (!_resources) UseAssets();
  Loaded<SceneObject*> t = _resources->LoadTemplate(resourcePath);
  if (t) t.value = _engine->Instantiate(*t.value, nullptr, keepName);
  return t;
}

void TestWorld::Step(int frames) {
  for (int i = 0; i < frames; ++i)
    _engine->Frame(_frameSeconds);
}

void TestWorld::Simulate(double seconds) {
  // The small subtraction absorbs rounding: 6.0000000000001 frames runs 6, not 7, while 6.6 still
  // runs 7.
  const int frames = static_cast<int>(std::ceil(seconds / _frameSeconds - 1e-9));
  Step(frames);
}

void TestWorld::Press(Vec2 pixels, bool touch, int finger) {
  if (touch)
    _engine->GetInput().QueueTouchDown(finger, pixels);
  else
    _engine->GetInput().QueueMouseButton(0, true, pixels);
}

void TestWorld::Move(Vec2 pixels, bool touch, int finger) {
  if (touch)
    _engine->GetInput().QueueTouchMove(finger, pixels);
  else
    _engine->GetInput().QueueMouseMove(pixels);
}

void TestWorld::Release(Vec2 pixels, bool touch, int finger) {
  if (touch)
    _engine->GetInput().QueueTouchUp(finger, pixels);
  else
    _engine->GetInput().QueueMouseButton(0, false, pixels);
}

void TestWorld::Tap(Vec2 pixels, bool touch) {
  Press(pixels, touch);
  // Press and release each get a frame of their own.
  Step();
  Release(pixels, touch);
  Step();
}

Result<AudioSystem*> TestWorld::UseSilentSound(const std::filesystem::path& soundRoot) {
  AudioDeviceOptions options;
  options.backend = AudioBackendKind::Null;
  std::string error;
  std::unique_ptr<AudioSystem> audio = AudioSystem::Create(options, soundRoot.string(), error);
  if (!audio) return Fail("silent sound from " + soundRoot.string() + ": " + error);
  return _engine->AddSystem(std::move(audio));
}

}  // namespace engine::testing
