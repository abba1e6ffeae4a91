#pragma once
// MiniGameWorld: builds the mini-game's world when the scene loads: the storey templates and
// the generator that stacks them, the ground floor with its first workers, the raptor, the
// camera that follows it and the parallax backdrop. The templates go with the scene.

#include <vector>

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace Raptor_Game {

class Player;

class MiniGameWorld : public engine::Component {
  BRAKKON_COMPONENT(MiniGameWorld)

 public:
  static inline engine::Ref<MiniGameWorld> instance;

  /// The raptor of this scene.
  engine::Ref<Player> raptor;

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void BuildBackdrop(engine::SceneObject& camera);
  std::vector<engine::Ref<engine::SceneObject>> _templates;
  engine::Ref<engine::SceneObject> _groundFloor;
};

}  // namespace Raptor_Game
