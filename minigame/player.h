#pragma once
// Player: the raptor. It runs left and right with strong friction, jumps with one extra jump
// in the air, and bites: every loose body within a metre of its jaws is eaten, workers and
// equipment counting for the score. It moves only while a run is in progress.

#include <array>
#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"

namespace engine {
class Collider2D;
class Rigidbody2D;
class SceneObject;
}  // namespace engine

namespace Raptor_Game {

class RaptorPuppet;

enum class GroundType : int32_t { None = 0, Soft = 1, Hard = 2 };

class Player : public engine::Component {
  BRAKKON_COMPONENT(Player)

 public:
  engine::Vec3 flippedScale{-1, 1, 1};
  engine::Ref<engine::SceneObject> _blood;
  engine::Ref<engine::Transform> _chompNode;
  engine::Ref<RaptorPuppet> animator;
  engine::Ref<engine::Transform> puppet;
  float acceleration = 30;
  float maxSpeed = 20;
  float jumpForce = 8;
  float minFlipSpeed = 0.1f;
  float jumpGravityScale = 1;
  float fallGravityScale = 2.5f;
  float groundedGravityScale = 1;
  uint32_t EnvironmentMask = 0;

  engine::Vec2 movementInput;
  bool jumpInput = false;
  GroundType groundType = GroundType::None;
  bool isFlipped = true;
  bool isJumping = false;
  bool isFalling = false;
  bool doubleJump = false;
  bool CanMove = false;

  /// Radius of the bite around the jaws, m, and the most victims one bite takes.
  static constexpr float kBiteRadius = 1;
  static constexpr int kMaxVictims = 10;

  template <class F>
  static void DeclareFields(F& f) {
    f("acceleration", &Player::acceleration);
    f("maxSpeed", &Player::maxSpeed);
    f("jumpForce", &Player::jumpForce);
    f("fallGravityScale", &Player::fallGravityScale);
    f("EnvironmentMask", &Player::EnvironmentMask);
  }

  void StartJump();
  void StartBite();
  /// Eats what is in reach of the jaws (called by the bite animation as the jaws close).
  void BiteCheck();
  void EndTurn();
  bool IsGrounded() const { return !isJumping && !isFalling; }

  void Awake() override;
  void Update() override;
  void FixedUpdate() override;

 private:
  void ReadInput();
  engine::Rigidbody2D* _body = nullptr;
  std::array<engine::Collider2D*, kMaxVictims> _biteVictims{};
};

}  // namespace Raptor_Game
