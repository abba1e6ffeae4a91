/*
 * Darkens and clears the screen by driving the alpha of one black image. StartFade and the
 * scene-loaded handler set the direction and refill the remaining progress, Update runs it down
 * through Step, and ApplyColour carries the result to the image.
 */
#include "ui/fade_transition.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace Brakkon {

namespace {
constexpr float kFadeSpeed = 4.0f;  // a fade lasts 1/4 s
constexpr int kOverEverything = 1000;
}  // namespace

void FadeTransition::Awake() {
  // A later copy leaves before it builds an image or replaces the shared instance.
  if (Instance && Instance.Get() != this) {
    GetEngine().Destroy(GetSceneObject());
    return;
  }
  Instance = this;
  // Only a root object is marked to survive scene loads; under a parent it is left alone.
  if (!GetSceneObject().GetTransform().GetParent()) GetEngine().DontDestroyOnLoad(GetSceneObject());
  if (!_black) {
    engine::SceneObject& self = GetSceneObject();
    self.SetLayer(engine::kInterfaceLayer);
    if (!self.GetComponent<engine::RectTransform>()) self.AddComponent<engine::RectTransform>();
    if (!self.GetComponent<engine::Canvas>()) {
      auto* canvas = self.AddComponent<engine::Canvas>();
      canvas->sortingOrder = kOverEverything;
    }
    engine::SceneObject* black = GetEngine().CreateObject("Black", &self);
    black->SetLayer(engine::kInterfaceLayer);
    black->AddComponent<engine::RectTransform>()->Stretch();
    auto* image = black->AddComponent<engine::Image>();
    image->color = {0, 0, 0, 0};
    image->raycastTarget = false;
    _black = image;
  }
  ApplyColour();
}

void FadeTransition::OnEnable() {
  GetEngine().GetScenes().onSceneLoadedE.Subscribe(this, &FadeTransition::OnSceneLoaded);
}

void FadeTransition::OnDisable() {
  GetEngine().GetScenes().onSceneLoadedE.Unsubscribe(this, &FadeTransition::OnSceneLoaded);
}

void FadeTransition::OnDestroy() {
  if (Instance.Get() == this) Instance = nullptr;
}

void FadeTransition::StartFade() {
  if (_fade > 0) return;
  _fade = 1;
  // After a fade in, this flips to a fade to black.
  _fadeIn = !_fadeIn;
  ApplyColour();
}

void FadeTransition::OnSceneLoaded(engine::Scene&) {
  // A fade still running keeps its remaining progress and only its direction is set.
  if (_fade <= 0) _fade = 1;
  _fadeIn = true;
  ApplyColour();
}

float FadeTransition::Alpha() const {
  // At rest progress is 0, so a finished fade to black holds alpha 1 until a scene loads.
  return _fadeIn ? _fade : 1.0f - _fade;
}

void FadeTransition::Step(float seconds) {
  if (_fade <= 0) return;
  // The clamp keeps alpha in range on long frames: 0.5 s would subtract 2.
  _fade = std::clamp(_fade - kFadeSpeed * seconds, 0.0f, 1.0f);
  ApplyColour();
}

void FadeTransition::Update() {
  // Real time: a fade keeps its length whatever the time scale.
  Step(GetEngine().GetClock().UnscaledDeltaTime());
}

void FadeTransition::ApplyColour() {
  if (engine::Image* black = _black.Get()) {
    black->color = {0, 0, 0, Alpha()};
    // A clear image should not even be visited for touches.
    black->raycastTarget = Alpha() > 0.5f;
  }
}

}  // namespace Brakkon
