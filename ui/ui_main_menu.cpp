/*
 * Builds the main menu's canvas in code when the component wakes, or a plain arcade screen with a
 * way back when `miniGameStandIn` is set. Awake lays out one of the two and hides the arcade
 * entry; Start then decides from the saved progress and the settings whether to show it. Buttons
 * that change scene carry a loader component holding their target, while Settings and Language
 * share the one window kept in `_settings`. BuildMenu has to set `raptorMiniGameObj` before Awake
 * can hide the entry.
 */
#include "ui/ui_main_menu.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/storage/settings_store.h"
#include "engine/ui/button.h"
#include "services/localisation_controller.h"
#include "services/persistence_controller.h"
#include "ui/hud_windows.h"
#include "ui/tweens.h"
#include "ui/ui_buttons.h"
#include "ui/ui_factory.h"

namespace Brakkon {

namespace {
constexpr engine::Color kBackdrop{0.1f, 0.11f, 0.15f, 1};

// The one `name` serves as object name, label and localisation key, so changing it changes all
// three.
engine::Button* MenuButton(engine::SceneObject& parent, const char* name, float y,
                           engine::Color colour = ui::kButtonColour) {
  engine::Button* b = ui::MakeButton(parent, name, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, y}, {560, 120}},
                                     name, colour, 44);
  ui::Localise(b->GetSceneObject(), name);
  return b;
}
}  // namespace

void UIMainMenu::Awake() {
  instance = this;
  if (miniGameStandIn)
    BuildStandIn();
  else
    BuildMenu();
  // Hidden until Start has checked the unlock. BuildStandIn sets no arcade object, hence the null
  // test.
  if (engine::SceneObject* arcade = raptorMiniGameObj.Get()) arcade->SetActive(false);
}

void UIMainMenu::OnDestroy() {
  // Clears the reference only while it is still this menu's, so a newer menu that registered
  // itself in Awake stays registered.
  if (instance.Get() == this) instance = nullptr;
}

// DataLoaded is tested first, so progress is read only once loaded; until then the setting alone,
// 0 when absent, decides.
void UIMainMenu::Start() {
  // Either record of the unlock shows the entry: the saved progress or the setting.
  const bool unlocked =
      (PersistenceController::DataLoaded() && PersistenceController::RaptorMinigameUnlocked()) ||
      engine::SettingsStore::Default().GetInt("RaptorUnlocked", 0) == 1;
  if (engine::SceneObject* arcade = raptorMiniGameObj.Get()) arcade->SetActive(unlocked);
}

void UIMainMenu::BuildMenu() {
  engine::SceneObject& root = *ui::MakeCanvas(&GetSceneObject(), 0);
  auto* back = ui::MakeStretched(root, "Backdrop")->AddComponent<engine::Image>();
  back->color = kBackdrop;
  back->raycastTarget = false;
  engine::Text* title =
      ui::MakeText(root, "Title", {{0.5f, 1}, {0.5f, 1}, {0, -90}, {1400, 200}}, "BRAKKON", 150);
  title->color = ui::kSelectedColour;
  engine::Text* subtitle =
      ui::MakeText(root, "Subtitle", {{0.5f, 1}, {0.5f, 1}, {0, -290}, {1400, 70}}, "Tagline", 40);
  Quillmoor::UILocalisedText::Attach(*subtitle, "Tagline");

  MenuButton(root, "Play", 60, ui::kAccentColour)
      ->GetSceneObject()
      .AddComponent<UIButtonSceneLoader>()
      ->sceneName = SceneName::Brakkon;
  engine::Button* arcade = MenuButton(root, "Arcade", -90);
  arcade->GetSceneObject().AddComponent<UIButtonSceneLoader>()->sceneName = SceneName::MiniGame;
  raptorMiniGameObj = &arcade->GetSceneObject();

  // Made before the two buttons below because their openers need it.
  _settings = ui::MakeSettingsWindow(root, true);
  for (const char* name : {"Settings", "Language"}) {
    // Compared as std::string because == on two `const char*` compares addresses, not text.
    engine::Button* b = MenuButton(root, name, std::string(name) == "Settings" ? -240.0f : -390.0f);
    auto* opener = b->GetSceneObject().AddComponent<Tweening::UIButtonTriggerTween>();
    opener->windowTween = _settings;
  }
  // The window draws over the buttons.
  _settings->GetTransform().SetSiblingIndex(
      static_cast<int>(root.GetTransform().Children().size()) - 1);
}

void UIMainMenu::BuildStandIn() {
  engine::SceneObject& root = *ui::MakeCanvas(&GetSceneObject(), 0);
  auto* back = ui::MakeStretched(root, "Backdrop")->AddComponent<engine::Image>();
  back->color = {0.05f, 0.12f, 0.08f, 1};
  back->raycastTarget = false;
  engine::Text* title = ui::MakeText(
      root, "Title", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 160}, {1400, 160}}, "Arcade", 110);
  Quillmoor::UILocalisedText::Attach(*title, "Arcade");
  MenuButton(root, "Menu", -80, ui::kAccentColour)
      ->GetSceneObject()
      .AddComponent<UIButtonSceneLoader>()
      ->sceneName = SceneName::Menu;
}

}  // namespace Brakkon
