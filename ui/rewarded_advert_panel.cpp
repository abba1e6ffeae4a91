#include "ui/rewarded_advert_panel.h"

#include <cmath>
#include <string>
#include <utility>

#include "engine/core/event_log.h"
#include "engine/core/time.h"
#include "engine/ui/button.h"
#include "minigame/rewarded_advert.h"
#include "services/localisation_controller.h"
#include "ui/ui_factory.h"

namespace Brakkon {

namespace {

/// Above every other canvas of a scene: the advert covers the whole screen.
constexpr int kAdvertSortingOrder = 100;

std::string Localised(const char* key) {
  if (auto* l = Quillmoor::LocalisationController::instance.Get()) return l->GetText(key);
  return key;
}

}  // namespace

void RewardedAdvertPanel::Awake() {
  instance = this;
  Build();
  const engine::Ref<RewardedAdvertPanel> self = this;
  Raptor_Game::RewardedAdvert::SetService([self] { return self && self->IsLoaded(); },
                                          [self](Raptor_Game::RewardedAdvert::Done done) {
                                            if (RewardedAdvertPanel* panel = self.Get())
                                              panel->Show(std::move(done));
                                          });
}

void RewardedAdvertPanel::OnDestroy() {
  if (instance.Get() != this) return;
  instance = nullptr;
  // The next scene has no advert until it brings a panel of its own.
  Raptor_Game::RewardedAdvert::SetService({}, {});
}

void RewardedAdvertPanel::Build() {
  engine::SceneObject& root = *ui::MakeCanvas(&GetSceneObject(), kAdvertSortingOrder);
  // The backdrop takes every touch, so nothing behind the advert can be pressed.
  engine::Image* backdrop =
      ui::MakePanel(root, "Advert", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {4000, 2200}},
                    {0.03f, 0.03f, 0.05f, 0.97f});
  engine::SceneObject& panel = backdrop->GetSceneObject();
  engine::Text* title = ui::MakeText(panel, "AdvertTitle",
                                     {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 250}, {1400, 140}}, "", 96);
  Quillmoor::UILocalisedText::Attach(*title, "AdvertTitle");
  title->color = ui::kSelectedColour;
  // The advert itself: the game's own name on a poster (a name, so not translated).
  engine::Image* poster = ui::MakePanel(
      panel, "AdvertPicture", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 40}, {640, 220}}, ui::kAccentColour);
  ui::MakeText(poster->GetSceneObject(), "AdvertName",
               {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {600, 200}}, "BRAKKON", 110);
  _countdown = ui::MakeText(panel, "AdvertCountdown",
                            {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, -190}, {1400, 100}}, "", 54);
  engine::Button* close =
      ui::MakeButton(panel, "AdvertClose", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, -340}, {360, 110}},
                     "AdvertClose", ui::kButtonColour, 40);
  if (engine::Text* label = ui::LabelOf(close->GetSceneObject()))
    Quillmoor::UILocalisedText::Attach(*label, "AdvertClose");
  close->onClick.Subscribe(this, &RewardedAdvertPanel::Close);
  _panel = &root;
  root.SetActive(false);
}

void RewardedAdvertPanel::Show(std::function<void(bool)> done) {
  if (_showing) return;
  _showing = true;
  _done = std::move(done);
  _remaining = seconds > 0 ? seconds : 0.0f;
  _shownSeconds = -1;
  if (engine::SceneObject* panel = _panel.Get()) panel->SetActive(true);
  ShowCountdown();
}

void RewardedAdvertPanel::Update() {
  if (!_showing) return;
  // Real time: an advert runs at its own pace, whatever the game's time scale.
  _remaining -= engine::Time::UnscaledDeltaTime();
  if (_remaining <= 0) {
    Finish(true);
    return;
  }
  ShowCountdown();
}

void RewardedAdvertPanel::ShowCountdown() {
  const int whole = static_cast<int>(std::ceil(_remaining));
  if (whole == _shownSeconds) return;
  _shownSeconds = whole;
  engine::Text* text = _countdown.Get();
  if (!text) return;
  std::string format = Localised("AdvertCountdown");
  const std::string number = std::to_string(whole);
  if (const size_t at = format.find("{0}"); at != std::string::npos)
    format.replace(at, 3, number);
  else
    format += " " + number;
  text->text = format;
}

void RewardedAdvertPanel::Close() {
  if (_showing) Finish(_remaining <= 0);
}

void RewardedAdvertPanel::Finish(bool rewarded) {
  _showing = false;
  _remaining = 0;
  if (engine::SceneObject* panel = _panel.Get()) panel->SetActive(false);
  engine::EventLog::Write("advert_shown", {{"rewarded", rewarded}});
  // Taken out first: the listener may ask for the next advert.
  std::function<void(bool)> done = std::move(_done);
  _done = nullptr;
  if (done) done(rewarded);
}

}  // namespace Brakkon
