#pragma once
// GravityController: the one writer of the physics world's gravity. It remembers the gravity
// the scene started with, applies a vertical multiplier to it (1 normal, 0 weightless,
// negative upside down; not clamped), publishes the vertical value in StaticGravity, wakes
// the rigid bodies so they respond at once, and returns to the starting gravity on a room
// reset and when it goes away with its scene. The space window locks gravity
// (overwriteGravity) until the next reset. Writes the gravity event (vertical value).
//
// One controller lives in the room scene, outside the spawned room. Main thread only.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"

namespace engine {
class RigidBody;
}

namespace Brakkon {

class GravityController : public engine::Component {
  BRAKKON_COMPONENT(GravityController)

 public:
  /// The vertical gravity in force (m/s², negative is down).
  static inline float StaticGravity = -9.81f;

  engine::Vec3 startingGravity{0, -9.81f, 0};
  /// No modifier applied since creation or the last reset.
  bool defaultGravity = true;
  /// While true every modifier is ignored (the space window broke).
  bool overwriteGravity = false;

  /// The vertical gravity becomes startingGravity.y × modifier, unless locked.
  void SetYGravityModfier(float modifier);
  /// Wakes every rigid body of the loaded scenes.
  void WakeupRigidbodies();
  /// Unlocks and restores the starting gravity.
  void ResetRoom();
  /// The scene's controller, or nullptr.
  static GravityController* Find();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  // Refilled on every use: rooms spawned by later resets have bodies of their own to wake.
  std::vector<engine::RigidBody*> _bodies;
};

}  // namespace Brakkon
