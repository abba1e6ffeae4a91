/*
 * Builds the arcade window with the shared UI factory: a frame, a localised text and a Play button
 * under its Contents object, then FinishWindow.
 */
#include "ui/raptor_window.h"

#include "engine/core/scene_object.h"
#include "engine/ui/button.h"
#include "services/localisation_controller.h"
#include "ui/hud_windows.h"
#include "ui/tweens.h"
#include "ui/ui_buttons.h"
#include "ui/ui_factory.h"

namespace Brakkon::ui {

Tweening::WindowTween* MakeRaptorWindow(engine::SceneObject& parent) {
  Tweening::WindowTween* window = MakeWindow(parent, "Arcade Window", {900, 520}, "Arcade");
  // MakeWindow must have made a child of this name, since the result is dereferenced at once.
  engine::SceneObject& contents = *window->GetSceneObject().Find("Contents");
  engine::Text* text =
      MakeText(contents, "Unlocked", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 30}, {820, 120}},
               "Arcade game unlocked!", 40);
  Quillmoor::UILocalisedText::Attach(*text, "ArcadeUnlocked");
  engine::Button* play =
      MakeButton(contents, "ArcadePlay", {{0.5f, 0}, {0.5f, 0}, {0, 60}, {360, 110}}, "Play",
                 kAccentColour, 40);
  Localise(play->GetSceneObject(), "Play");
  // The press travels through this component's static event to MenuController::LoadScene, so an
  // enabled controller has to exist.
  play->GetSceneObject().AddComponent<UIButtonSceneLoader>()->sceneName = SceneName::MiniGame;
  FinishWindow(*window);
  return window;
}

}  // namespace Brakkon::ui
