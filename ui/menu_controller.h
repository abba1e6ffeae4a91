#pragma once
// MenuController: the one place that changes scene. A request (a scene button, the HUD's menu
// button, a script) sets the time scale back to 1, fades to black, returns the pooled objects
// parked under the controller's own object, and loads the scene in place of the current one;
// the surviving FadeTransition fades the new scene in. A request while a change is under way
// is dropped. Writes scene_requested when a change starts; the runtime's scene_loaded follows.

#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "ui/scene_name.h"

namespace Brakkon {

class MenuController : public engine::Component {
  BRAKKON_COMPONENT(MenuController)

 public:
  /// The controller created last.
  static inline engine::Ref<MenuController> controller;
  /// The room scene has been requested.
  static inline engine::Event<> onSceneChangedE;
  /// The menu scene has been requested.
  static inline engine::Event<> onSceneChangedTriggerAdE;

  std::string _brakkonScene = "Brakkon";
  std::string _miniGameScene = "MiniGame";
  std::string _menuGameScene = "Menu";

  template <class F>
  static void DeclareFields(F& f) {
    f("_brakkonScene", &MenuController::_brakkonScene);
    f("_miniGameScene", &MenuController::_miniGameScene);
    f("_menuGameScene", &MenuController::_menuGameScene);
  }

  /// Time scale 1, then (unless a change is under way) the transition.
  void LoadScene(SceneName sceneName);
  void OnButtonClickLoadRaptorScene();
  void ExitApplication();
  void RequestReview();
  bool IsLoadingScene() const { return _loadingScene; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

 private:
  engine::Routine TransitionToScene(SceneName sceneName);
  void ReturnParkedPoolables();
  const std::string& SceneFor(SceneName sceneName) const;

  bool _loadingScene = false;
};

}  // namespace Brakkon
