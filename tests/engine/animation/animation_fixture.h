#pragma once
// A small animated rig for the animator tests: a root object with an Animator and one bone
// "Arm" below it, stepped at 1/8 s per frame so that times add up exactly.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/animator.h"
#include "engine/core/log.h"
#include "engine/testing/test_world.h"

namespace engine::testing {

/// Collects warnings and errors logged while it lives.
class LogRecorder {
 public:
  LogRecorder() { Log::SetSink(&LogRecorder::Receive, this); }
  ~LogRecorder() { Log::SetSink(nullptr, nullptr); }
  LogRecorder(const LogRecorder&) = delete;
  LogRecorder& operator=(const LogRecorder&) = delete;

  bool Contains(std::string_view text) const {
    for (const std::string& l : lines)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> lines;

 private:
  static void Receive(Log::Level level, std::string_view message, void* user) {
    if (level >= Log::Level::Warning) static_cast<LogRecorder*>(user)->lines.emplace_back(message);
  }
};

class AnimatorFixture : public ::testing::Test {
 protected:
  static constexpr double kFrame = 0.125;

  AnimatorFixture() : world(kFrame) {
    root = world.Spawn("Rig");
    arm = world.Spawn("Arm", root);
    animator = root->AddComponent<Animator>();
  }

  /// Parses a controller and gives it to `target` (the rig's animator by default).
  void Use(std::string_view json, Animator* target = nullptr) {
    ControllerLoad load = ParseAnimatorController(json, "test.json");
    ASSERT_TRUE(load.Ok()) << load.error;
    (target ? target : animator)->SetController(load.controller, "test");
  }

  Vec3 ArmPosition() const { return arm->GetTransform().GetLocalPosition(); }
  float ArmX() const { return ArmPosition().x; }

  TestWorld world;
  SceneObject* root = nullptr;
  SceneObject* arm = nullptr;
  Animator* animator = nullptr;
};

/// A clip holding the arm at x for `length` seconds.
inline std::string HoldX(float x, float length = 1, bool loop = true) {
  const std::string v = std::to_string(x);
  return "{\"length\": " + std::to_string(length) + ", \"loop\": " + (loop ? "true" : "false") +
         ", \"curves\": [{\"path\": \"Arm\", \"property\": \"position\", \"keys\": [[0, " + v +
         ", 0, 0], [" + std::to_string(length) + ", " + v + ", 0, 0]]}]}";
}

}  // namespace engine::testing
