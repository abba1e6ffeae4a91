/*
 * Runs scene changes as a coroutine. LoadScene accepts a request and starts TransitionToScene,
 * which waits frame by frame for the fade, hands pooled children back and only then calls the
 * scene loader. Button presses reach it through static events, subscribed between OnEnable and
 * OnDisable, and _loadingScene keeps a second routine from starting during the fade.
 */
#include "ui/menu_controller.h"

#include <vector>

#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "services/object_pool_manager.h"
#include "services/poolable.h"
#include "ui/fade_transition.h"
#include "ui/ui_buttons.h"

namespace Brakkon {

void MenuController::Awake() {
  controller = this;
}

void MenuController::OnEnable() {
  UIButtonSceneLoader::onButtonPressedE.Subscribe(this, &MenuController::LoadScene);
  UIButtonExit::onButtonPressedE.Subscribe(this, &MenuController::ExitApplication);
}

void MenuController::OnDisable() {
  UIButtonSceneLoader::onButtonPressedE.Unsubscribe(this, &MenuController::LoadScene);
  UIButtonExit::onButtonPressedE.Unsubscribe(this, &MenuController::ExitApplication);
}

void MenuController::OnDestroy() {
  // A newer controller may have put itself here in its Awake, and that reference must survive this
  // one's end.
  if (controller.Get() == this) controller = nullptr;
}

void MenuController::LoadScene(SceneName sceneName) {
  // Always, so that slow motion never carries over into the next scene.
  GetEngine().GetClock().SetTimeScale(1.0f);
  engine::EventLog::Write("time_scale", {{"value", 1.0f}});
  // Tested after the time scale reset, so a dropped request still restores normal speed and writes
  // time_scale, but no scene_requested.
  if (_loadingScene) return;
  engine::EventLog::Write("scene_requested", {{"name", std::string_view(SceneFor(sceneName))}});
  StartRoutine(TransitionToScene(sceneName));
}

void MenuController::OnButtonClickLoadRaptorScene() {
  engine::Log::Info("Loading Raptor Game");
  LoadScene(SceneName::MiniGame);
}

void MenuController::ExitApplication() {
  engine::EventLog::Write("exit_requested");
  GetEngine().RequestQuit();
}

void MenuController::RequestReview() {
  onSceneChangedE.Raise();
}

const std::string& MenuController::SceneFor(SceneName sceneName) const {
  switch (sceneName) {
    case SceneName::MiniGame:
      return _miniGameScene;
    case SceneName::Menu:
      return _menuGameScene;
    case SceneName::Brakkon:
      break;
  }
  // SceneName::Brakkon and any number outside the enum end up here.
  return _brakkonScene;
}

engine::Routine MenuController::TransitionToScene(SceneName sceneName) {
  _loadingScene = true;
  FadeTransition* fade = FadeTransition::Instance.Get();
  if (fade) fade->StartFade();
  // The instance is looked up again after each wait, as the fade can disappear between frames;
  // without one the loop ends and the scene loads at once.
  while ((fade = FadeTransition::Instance.Get()) && fade->CheckFade())
    co_await engine::WaitEndOfFrame();
  _loadingScene = false;
  ReturnParkedPoolables();
  GetEngine().GetScenes().LoadScene(SceneFor(sceneName));
  if (sceneName == SceneName::Brakkon) RequestReview();
  if (sceneName == SceneName::Menu) onSceneChangedTriggerAdE.Raise();
}

void MenuController::ReturnParkedPoolables() {
  ObjectPoolManager* pools = ObjectPoolManager::instance.Get();
  if (!pools) return;
  // Collected first, because returning an object may take it out of the child list being walked.
  std::vector<Poolable*> parked;
  for (engine::Transform* child : GetTransform().Children()) {
    auto* poolable = child->GetSceneObject().GetComponent<Poolable>();
    if (poolable && poolable->IsActiveAndEnabled()) parked.push_back(poolable);
  }
  for (Poolable* poolable : parked)
    pools->ReturnPoolable(*poolable);
}

}  // namespace Brakkon
