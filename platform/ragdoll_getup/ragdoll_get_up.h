#pragma once
// The ragdoll get-up blender: a component on a jointed character's root (the object with the
// Animator) that hands the limbs from the animator to physics and back.
//
//   SetRagdolled(true)   the animator stops and every limb body below the root turns dynamic:
//                        physics drives the body.
//   SetRagdolled(false)  the limb bodies turn kinematic, the ragdoll pose is stored (the
//                        hips' world placement and every limb's local placement), the root
//                        is moved under the hips (onto the surface they lie on) and turned
//                        along the body, the animator
//                        restarts with the get-up trigger that fits the pose (face up:
//                        "GetUpFromBack", face down: "GetUpFromBelly") and, over blendTime
//                        seconds of game time, the stored pose fades into the animated one.
//   IsAnimated()         true once the blend has finished and the animator alone drives the
//                        body (and before the first fall).
//
// Limbs are the objects below the root that carry a rigid body; the hips are found by path.
// The character's front is its local +z, its spine its local +y. Main thread only.

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/math/quat.h"
#include "engine/math/vec.h"
#include "engine/physics/physics.h"

namespace engine {
class Animator;
class RigidBody;
class Transform;
}  // namespace engine

namespace platform {

class RagdollGetUp final : public engine::Component {
  BRAKKON_COMPONENT(RagdollGetUp)

 public:
  /// Seconds (game time) from the ragdoll pose to the animated pose.
  float blendTime = 0.5f;
  /// Path of the hips below the root.
  std::string hipsPath = "Hips";
  std::string getUpFromBackTrigger = "GetUpFromBack";
  std::string getUpFromBellyTrigger = "GetUpFromBelly";

  template <class F>
  static void DeclareFields(F& f) {
    f("blendTime", &RagdollGetUp::blendTime);
    f("hipsPath", &RagdollGetUp::hipsPath);
    f("getUpFromBackTrigger", &RagdollGetUp::getUpFromBackTrigger);
    f("getUpFromBellyTrigger", &RagdollGetUp::getUpFromBellyTrigger);
  }

  /// True from SetRagdolled(true) until SetRagdolled(false).
  bool IsRagdolled() const { return _state == State::Ragdolled; }
  /// See the file comment. Setting the value it already has does nothing.
  void SetRagdolled(bool ragdolled);
  bool IsAnimated() const { return _state == State::Animated; }
  /// True while the stored pose fades into the animation.
  bool IsBlending() const { return _state == State::Blending; }
  /// Whether the last get-up started from lying face up.
  bool LastGetUpFromBack() const { return _lastFromBack; }

  void Awake() override;
  void LateUpdate() override;

 private:
  enum class State { Animated, Ragdolled, Blending };
  static constexpr float kGroundSearchDistance = 3.0f;
  /// Hits of the ground search made room for ahead (more only make it grow once).
  static constexpr size_t kGroundHitsRoom = 16;
  struct Limb {
    engine::Ref<engine::Transform> transform;
    engine::Ref<engine::RigidBody> body;
    engine::Vec3 restPosition;
    engine::Quat restRotation;
    engine::Vec3 storedPosition;
    engine::Quat storedRotation;
    bool animatesPosition = false;
    bool animatesRotation = false;
  };

  void FindLimbs();
  void MarkAnimatedChannels();
  void SetLimbsKinematic(bool kinematic);
  void StorePose();
  /// Turns and moves the root so the body lies where the get-up animation begins; returns
  /// whether the body lies face up.
  bool PlaceRootUnderHips();
  /// Height of the first surface below the stored hips that is not part of this body, or
  /// `fallback` when there is none within kGroundSearchDistance.
  float GroundBelowHips(float fallback) const;
  /// The ground search's hits, kept so that a get-up allocates nothing.
  mutable std::vector<engine::RaycastHit> _groundHits;
  /// Writes stored pose × (1 − t) + animated pose × t.
  void ApplyBlend(float t);

  State _state = State::Animated;
  float _blendElapsed = 0;
  bool _lastFromBack = true;
  bool _channelsMarked = false;
  engine::Ref<engine::Animator> _animator;
  engine::Ref<engine::Transform> _hips;
  int _hipsLimb = -1;
  engine::Vec3 _storedHipsPosition;
  engine::Quat _storedHipsRotation;
  std::vector<Limb> _limbs;
};

}  // namespace platform
