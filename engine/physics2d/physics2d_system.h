#pragma once
// The 2D world's place in the frame loop. Each physics step it
//   1. puts bodies and colliders enabled since the last step into the world,
//   2. moves static and kinematic bodies whose transforms moved,
//   3. steps the world,
//   4. writes the poses of dynamic bodies back to their transforms,
//   5. tells Contact2DListener components of contacts and trigger overlaps that began.
// Contacts are copied out of the world during its step and delivered afterwards, so
// listeners may destroy, disable or move objects.
//
// Made on first use by a 2D physics component (Physics2DSystem::Of).

#include <memory>
#include <span>
#include <vector>

#include "engine/core/engine.h"
#include "engine/physics2d/physics2d.h"

namespace engine {

class Collider2D;
class Rigidbody2D;

class Physics2DSystem final : public EngineSystem {
 public:
  explicit Physics2DSystem(Engine& engine);
  ~Physics2DSystem() override;

  /// The system of `engine`, made and added on first use.
  static Physics2DSystem& Of(Engine& engine);
  /// The system of the running engine, or nullptr (none made yet, or no engine).
  static Physics2DSystem* Current();

  void OnPhysicsStep(float dt) override;
  /// Puts pending bodies and colliders into the world and applies moved transforms now
  /// (queries call it, so that what was made this frame is found).
  void Flush();

  Vec2 gravity{0, -9.81f};

  // ---- Used by the components and the queries ----
  void Add(Rigidbody2D& body);
  void Remove(Rigidbody2D& body);
  void Add(Collider2D& collider);
  void Remove(Collider2D& collider);
  Vec2 Velocity(const Rigidbody2D& body) const;
  void SetVelocity(Rigidbody2D& body, Vec2 velocity);
  void AddImpulse(Rigidbody2D& body, Vec2 impulse);
  float Mass(const Rigidbody2D& body) const;
  Rigidbody2D* BodyOf(const Collider2D& collider) const;
  RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t layerMask);
  int OverlapCircle(Vec2 centre, float radius, std::span<Collider2D*> results, uint32_t layerMask);

  size_t BodyCount() const;
  size_t ColliderCount() const;

  /// The Box2D side, known only to this module's .cpp files.
  struct Impl;

 private:
  std::unique_ptr<Impl> _impl;
  Engine& _engine;
};

}  // namespace engine
