/*
 * Turns keys, the on-screen stick and button calls into a direction and a jump request, which the
 * physics step spends to work out velocity, facing, jump state and gravity. StartJump and
 * ReadInput only raise jumpInput; FixedUpdate lowers it once the jump has really been made. Biting
 * takes a longer way: StartBite sets a trigger on the puppet, whose animation later calls
 * BiteCheck to find and destroy what is in reach.
 */
#include "minigame/player.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/core/engine.h"
#include "engine/physics2d/collider2d.h"
#include "engine/physics2d/physics2d.h"
#include "engine/physics2d/rigidbody2d.h"
#include "minigame/game_controller.h"
#include "minigame/joystick.h"
#include "minigame/raptor_puppet.h"

namespace Raptor_Game {

namespace {
constexpr float kGroundRay = 2.5f;  // m, straight down from the raptor's position
}

void Player::Awake() {
  _body = GetSceneObject().GetComponent<engine::Rigidbody2D>();
  CanMove = true;
}

void Player::StartJump() {
  if (!jumpInput) jumpInput = true;
}

void Player::StartBite() {
  if (RaptorPuppet* a = animator.Get()) a->SetTrigger("Bite");
}

void Player::Update() {
  if (CanMove) ReadInput();
}

void Player::ReadInput() {
  const engine::Input& in = GetEngine().GetInput();
  using engine::Key;
  const float stick = Joystick::_movementDir.x;
  // Left is tested first, so it wins when both directions are held. The tiny threshold makes a
  // slight tilt of the stick count as a full push.
  if (in.GetKey(Key::Left) || in.GetKey(Key::A) || stick < -0.0001f)
    movementInput = {-1, 0};
  else if (in.GetKey(Key::Right) || in.GetKey(Key::D) || stick > 0.0001f)
    movementInput = {1, 0};
  else
    movementInput = {0, 0};
  // A key-down lasts one frame and a physics step may not fall in it, so the press is kept in
  // jumpInput until FixedUpdate uses it.
  if (!jumpInput && (in.GetKeyDown(Key::W) || in.GetKeyDown(Key::Up) || in.GetKeyDown(Key::Space)))
    jumpInput = true;
  if (in.GetKeyDown(Key::E) || in.GetKeyDown(Key::B)) StartBite();
}

void Player::FixedUpdate() {
  if (GameController::GameState() != GameController::GameStates::PLAY || !_body) return;
  RaptorPuppet* anim = animator.Get();
  const float dt = GetEngine().GetClock().FixedDeltaTime();
  const engine::Vec3 p = GetTransform().GetPosition();

  // 1. Ground below?
  const bool grounded = static_cast<bool>(
      engine::Physics2D::Raycast({p.x, p.y}, {0, -1}, kGroundRay, EnvironmentMask));
  groundType = grounded ? GroundType::Hard : GroundType::None;
  if (anim) anim->SetBool("Grounded", grounded);

  // 2. Run: halving the speed every step is the friction that stops the raptor quickly.
  engine::Vec2 v = _body->GetVelocity();
  // Under a steady push the speed settles at acceleration * dt: if that is 4, it goes 2, 3, 3.5
  // from rest. With no push 8 drops to 4, 2, 1.
  v.x = std::clamp((v.x + movementInput.x * acceleration * dt) * 0.5f, -maxSpeed, maxSpeed);
  _body->SetVelocity(v);
  // One step uses up the direction, so nothing stale keeps pushing once CanMove is cleared and
  // Update stops reading input.
  movementInput = {0, 0};
  if (anim) anim->SetFloat("Speed", maxSpeed > 0 ? std::fabs(v.x) / maxSpeed : 0);

  // 3. Face the way it runs.
  if (engine::Transform* body = puppet.Get()) {
    // isFlipped is true while the raptor faces left at scale 1. Between -minFlipSpeed and
    // minFlipSpeed the facing stays, so it does not flicker as the raptor stops.
    if (v.x > minFlipSpeed && isFlipped) {
      isFlipped = false;
      body->SetLocalScale(flippedScale);
    } else if (v.x < -minFlipSpeed && !isFlipped) {
      isFlipped = true;
      body->SetLocalScale({1, 1, 1});
    }
  }

  // 4. Jumps: one from the ground, one more in the air; a request that cannot be carried
  // out now waits for the ground.
  if (isJumping && v.y < 0) isFalling = true;
  if (jumpInput && groundType != GroundType::None) {
    _body->AddImpulse({0, jumpForce});
    if (anim) anim->SetTrigger("Jump");
    jumpInput = false;
    isJumping = true;
  } else if (isJumping) {
    // Needs isJumping, so after walking off an edge a press gets no air jump and waits for the
    // ground.
    if (jumpInput && groundType == GroundType::None && !doubleJump) {
      _body->AddImpulse({0, jumpForce});
      if (anim) anim->SetTrigger("Jump");
      jumpInput = false;
      doubleJump = true;
    } else if (isFalling && groundType != GroundType::None) {
      // The ray can still reach the ground just after take-off; waiting for isFalling keeps the
      // jump from being ended there.
      isJumping = false;
      isFalling = false;
    }
  }

  // 5. Floaty rise, heavy fall.
  if (groundType != GroundType::None)
    _body->gravityScale = groundedGravityScale;
  else
    _body->gravityScale = _body->GetVelocity().y > 0 ? jumpGravityScale : fallGravityScale;

  // 6.
  if (anim) {
    const float vy = _body->GetVelocity().y;
    if (vy < -1) {
      anim->SetFloat("Fall", -vy);
      anim->ResetTrigger("Jump");
    } else {
      anim->SetFloat("Fall", 0);
    }
  }
  // 7.
  if (groundType == GroundType::Hard) doubleJump = false;
}

void Player::BiteCheck() {
  engine::Transform* jaws = _chompNode.Get();
  if (!jaws) return;
  const engine::Vec3 c = jaws->GetPosition();
  const int found = engine::Physics2D::OverlapCircle({c.x, c.y}, kBiteRadius,
                                                     std::span<engine::Collider2D*>(_biteVictims));
  GameController* game = GameController::instance.Get();
  engine::Engine& engine = GetEngine();
  for (int i = 0; i < found; ++i) {
    engine::Collider2D* victim = _biteVictims[static_cast<size_t>(i)];
    engine::SceneObject& object = victim->GetSceneObject();
    // The circle can also catch the raptor's own colliders, on itself or on its children.
    if (&object == &GetSceneObject() || object.GetTransform().IsChildOf(GetTransform())) continue;
    // A victim with several colliders turns up several times; the queued check lets it score once.
    // Objects without a rigidbody are spared.
    if (object.IsDestroyQueued() || !object.GetComponent<engine::Rigidbody2D>()) continue;
    const bool worker = object.CompareTag("Worker");
    if (worker || object.CompareTag("Equipment")) {
      if (engine::SceneObject* blood = _blood.Get()) {
        const engine::Vec3 at = object.GetTransform().GetPosition();
        engine::InstantiateOptions options;
        options.position = &at;
        // The splash fades by itself.
        if (engine::SceneObject* splash = engine.Instantiate(*blood, options))
          engine.Destroy(*splash, 0.6f);
      }
      if (game) game->AddEaten(worker);
    }
    // Loose bodies with neither tag are destroyed too, but without splash or score.
    engine.Destroy(object);
  }
}

void Player::EndTurn() {
  if (engine::Transform* jaws = _chompNode.Get()) {
    // Mirrors the bite point to the other side; a second call puts x back.
    engine::Vec3 local = jaws->GetLocalPosition();
    jaws->SetLocalPosition({-local.x, local.y, 0});
  }
}

}  // namespace Raptor_Game
