#pragma once
// UIMainMenu: the main menu screen (title, play, settings, language, and the arcade entry,
// shown only once the mini-game is unlocked: the setting "RaptorUnlocked" is 1). The same
// component with `miniGameStandIn` set lays out the arcade scene's stand-in (a title and a
// way back to the menu) until the mini-game exists.

#include "engine/core/component.h"
#include "engine/core/object.h"

namespace Tweening {
class WindowTween;
}

namespace Brakkon {

class UIMainMenu : public engine::Component {
  BRAKKON_COMPONENT(UIMainMenu)

 public:
  static inline engine::Ref<UIMainMenu> instance;
  engine::Ref<engine::SceneObject> raptorMiniGameObj;
  bool miniGameStandIn = false;

  template <class F>
  static void DeclareFields(F& f) {
    f("miniGameStandIn", &UIMainMenu::miniGameStandIn);
  }

  void Awake() override;
  void Start() override;
  void OnDestroy() override;

 private:
  void BuildMenu();
  void BuildStandIn();
  engine::Ref<Tweening::WindowTween> _settings;
};

}  // namespace Brakkon
