#pragma once
// RaptorPuppet: the raptor's body drawn from primitives (body, neck, head with jaws, tail,
// two legs, arms) and animated in code from the parameters the player sets, as an animator
// would: "Grounded", "Speed" (0..1), "Fall", and the "Jump" and "Bite" triggers. The bite
// animation calls Player::BiteCheck when the jaws close.

#include <string_view>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace Raptor_Game {

class Player;

class RaptorPuppet : public engine::Component {
  BRAKKON_COMPONENT(RaptorPuppet)

 public:
  engine::Ref<engine::Transform> leftLeg, rightLeg, tail, head, jaw, body;
  engine::Ref<Player> player;

  void SetBool(std::string_view name, bool value);
  void SetFloat(std::string_view name, float value);
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);

  /// Seconds from the bite trigger to the jaws closing (when BiteCheck runs).
  static constexpr float kBiteCloses = 0.12f;
  static constexpr float kBiteLength = 0.3f;
  bool Biting() const { return _biteTime >= 0; }

  void Update() override;

 private:
  bool _grounded = true;
  float _speed = 0, _fall = 0;
  float _phase = 0;
  float _biteTime = -1;  // seconds into the bite, -1 when not biting
  float _jumpTime = -1;
  bool _bitten = false;
};

}  // namespace Raptor_Game
