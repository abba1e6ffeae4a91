/*
 * Builds the mini-game's whole interface in code and switches it between start prompt, run display
 * and results. Build makes everything once in Awake and keeps references, and later changes only
 * show or hide groups and rewrite texts. News of time, state and score comes in through
 * GameController's events, while the buttons call this class or the player directly. Build looks
 * up the world's raptor and the starting time as it runs, so both must be in place before Awake
 * for the jump and bite buttons to work.
 */
#include "minigame/raptor_ui.h"

#include <algorithm>
#include <cmath>

#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas_group.h"
#include "engine/ui/text.h"
#include "minigame/high_score.h"
#include "minigame/joystick.h"
#include "minigame/minigame_world.h"
#include "minigame/player.h"
#include "minigame/rewarded_advert.h"
#include "services/localisation_controller.h"
#include "ui/ui_buttons.h"
#include "ui/ui_factory.h"

namespace Raptor_Game {

namespace ui = Brakkon::ui;

namespace {
using engine::Vec2;

// A hidden group stays in the scene, so it must also stop taking raycasts; at alpha 0 alone it
// could still swallow touches meant for the group that is showing.
void Show(engine::CanvasGroup* group, bool shown) {
  if (!group) return;
  group->alpha = shown ? 1.0f : 0.0f;
  group->blocksRaycasts = shown;
  group->interactable = shown;
}

engine::CanvasGroup* Group(engine::SceneObject& root, const char* name) {
  return ui::MakeStretched(root, name)->AddComponent<engine::CanvasGroup>();
}

std::string Localised(const char* key) {
  // With no localisation controller the key itself is shown, so the text is never blank.
  if (auto* l = Quillmoor::LocalisationController::instance.Get()) return l->GetText(key);
  return key;
}

// Returns the text so that the caller can still set its colour or alignment.
engine::Text* Label(engine::SceneObject& parent, const char* name, const ui::Place& place,
                    const char* key, float size) {
  engine::Text* t = ui::MakeText(parent, name, place, key, size);
  Quillmoor::UILocalisedText::Attach(*t, key);
  return t;
}

engine::Button* Pressable(engine::SceneObject& parent, const char* name, const ui::Place& place,
                          const char* key, engine::Color colour, float size) {
  engine::Button* b = ui::MakeButton(parent, name, place, key, colour, size);
  if (engine::Text* label = ui::LabelOf(b->GetSceneObject()))
    Quillmoor::UILocalisedText::Attach(*label, key);
  return b;
}

/// A results row: a translated label on the left, the number on the right.
engine::Text* Row(engine::SceneObject& panel, const char* key, float y) {
  // The label runs 520 wide from -380 and the value 240 wide back from 380, so the two meet at 140
  // without overlapping.
  Label(panel, key, {{0.5f, 1}, {0, 0.5f}, {-380, y}, {520, 70}}, key, 40)->alignment =
      engine::TextAnchor::MiddleLeft;
  engine::Text* value =
      ui::MakeText(panel, std::string(key) + "Value", {{0.5f, 1}, {1, 0.5f}, {380, y}, {240, 70}},
                   "0", 44, engine::TextAnchor::MiddleRight);
  value->color = ui::kSelectedColour;
  return value;
}
}  // namespace

std::string ClockText(float value) {
  // Under the default rounding mode 2.5 gives 2 and 3.5 gives 4; a value such as -0.7 is lifted to
  // 0, so no minus sign appears.
  const float whole = std::max(0.0f, std::nearbyint(value));
  return std::to_string(static_cast<int64_t>(whole));
}

void UI::Awake() {
  instance = this;
  Build();
}

void UI::OnDestroy() {
  // Clears the instance only if it is still this one, so a newer UI that has already registered is
  // not wiped out when an older one goes.
  if (instance.Get() == this) instance = nullptr;
  // The stick's direction is static and outlives this object; left set, it would keep the raptor
  // of the next scene running.
  Joystick::_movementDir = {0, 0};
}

void UI::OnEnable() {
  // The listeners capture a bare `this`, so they may live only as long as the subscriptions held
  // in the members, which OnDisable resets.
  _timeSub = GameController::onTimeChangedE.Listen([this](float t) { UpdateTimer(t); });
  _stateSub = GameController::onGameStateChangedE.Listen(
      [this](GameController::GameStates s) { CheckState(s); });
  _scoreSub = GameController::onRewardedScoreUpdatedE.Listen([this](float v) { UpdateScore(v); });
  _languageSub =
      Quillmoor::LocalisationController::onLanguageChangedE.Listen([this] { ShowHighScore(); });
  // Catches up with a language or score change that happened while no listener was attached.
  ShowHighScore();
}

void UI::OnDisable() {
  _timeSub.Reset();
  _stateSub.Reset();
  _scoreSub.Reset();
  _languageSub.Reset();
}

void UI::ShowHighScore() {
  engine::Text* text = highScoreText.Get();
  if (!text) return;
  std::string format = Localised("RaptorHighScore");
  const std::string number = std::to_string(HighScore::Get());
  // Lets a translation place the number: "Best: {0}" with 120 becomes "Best: 120", while a plain
  // "Best" becomes "Best 120". Only the first {0} is replaced.
  if (const size_t at = format.find("{0}"); at != std::string::npos)
    format.replace(at, 3, number);
  else
    format += " " + number;
  text->text = format;
}

void UI::StartGame() {
  PlayUI();
  GameController::StartGame();
}

void UI::RestartGame() {
  GameController::RestartGame();
  PlayUI();
}

// Serves both start and restart, so it hides the prompt and the results alike, whichever was
// showing.
void UI::PlayUI() {
  Show(touchToStartObj.Get(), false);
  Show(gameOverObj.Get(), false);
  Show(controlsObj.Get(), true);
  Show(playObj.Get(), true);
}

void UI::UpdateTimer(float value) {
  if (engine::Text* t = timeRemainingText.Get()) t->text = ClockText(value);
}

void UI::CheckState(GameController::GameStates state) {
  if (state == GameController::GameStates::GAME_OVER) GameEnded();
}

void UI::GameEnded() {
  // The totals are read from the controller when the run ends, not counted here; without a
  // controller the results stay hidden.
  GameController* game = GameController::instance.Get();
  if (!game) return;
  auto set = [](const engine::Ref<engine::Text>& ref, int64_t value) {
    if (engine::Text* t = ref.Get()) t->text = std::to_string(value);
  };
  set(workersKilledText, game->WorkersKilled);
  set(equipmentDestroyedText, game->EquipmentDestroyed);
  set(floorsClimbedText, game->FloorsClimbed);
  set(scoreText, game->Score);
  // The offer needs a loaded advert and an unused reward. It is decided as the results open, so an
  // advert that loads later does not bring the button up.
  ShowRewardedButton(RewardedAdvert::IsLoaded() && !_rewardUsed);
  Show(gameOverObj.Get(), true);
  Show(controlsObj.Get(), false);
  Show(playObj.Get(), false);
  // A finger may still be on the stick when the controls vanish; zeroing the direction keeps that
  // push out of the next run.
  Joystick::_movementDir = {0, 0};
}

void UI::UpdateScore(float value) {
  // Writes to the same row GameEnded filled, so a score raised by the reward replaces the figure
  // on screen.
  if (engine::Text* t = scoreText.Get())
    t->text = std::to_string(static_cast<int64_t>(std::nearbyint(value)));
}

void UI::ShowRewardedButton(bool loaded) {
  // Button and spacer have the same place and size, and exactly one is active, so the row keeps
  // its layout with or without the offer.
  if (engine::SceneObject* b = rewardedButton.Get()) b->SetActive(loaded);
  if (engine::SceneObject* s = spacer.Get()) s->SetActive(!loaded);
}

void UI::OnButtonClickShowRewardedAd() {
  if (_rewardUsed) return;
  // The advert may finish after the scene has gone. The callback therefore holds a Ref, which can
  // be found empty, and looks the controller up afresh instead of keeping pointers.
  const engine::Ref<UI> self = this;
  RewardedAdvert::Show([self](bool rewarded) {
    UI* ui = self.Get();
    GameController* game = GameController::instance.Get();
    // Written before the checks, so adverts that earned nothing are logged too.
    engine::EventLog::Write("minigame_reward", {{"rewarded", rewarded}});
    // An advert not watched to the end leaves _rewardUsed false, and the offer stays up.
    if (!ui || !game || !rewarded) return;
    // One advert per run: the score triples once.
    ui->_rewardUsed = true;
    ui->ShowRewardedButton(false);
    game->RewardedScore(true);
  });
}

void UI::Build() {
  engine::SceneObject& root = *ui::MakeCanvas(&GetSceneObject(), 0);

  // Start prompt: a touch anywhere starts the run.
  engine::CanvasGroup* start = Group(root, "StartPrompt");
  // The prompt is one screen-sized button with no caption of its own, so its dark tint and its
  // touch area are the same element; the two labels are its children.
  engine::Button* prompt =
      ui::MakeButton(start->GetSceneObject(), "TouchToStart",
                     {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {1920, 1080}}, "", {0, 0, 0, 0.25f});
  prompt->onClick.Subscribe(this, &UI::StartGame);
  Label(prompt->GetSceneObject(), "PromptText", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 60}, {1400, 140}},
        "RaptorTouchToStart", 90)
      ->color = ui::kSelectedColour;
  Label(prompt->GetSceneObject(), "HowTo", {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, -70}, {1500, 80}},
        "RaptorHowTo", 38);
  touchToStartObj = start;

  // In-run display: the clock.
  engine::CanvasGroup* play = Group(root, "PlayDisplay");
  ui::MakePanel(play->GetSceneObject(), "ClockPanel", {{0.5f, 1}, {0.5f, 1}, {0, -30}, {300, 150}});
  engine::Text* clock = ui::MakeText(play->GetSceneObject(), "TimeRemaining",
                                     {{0.5f, 1}, {0.5f, 1}, {0, -50}, {300, 110}}, "0", 90);
  clock->color = ui::kSelectedColour;
  // Shows the full starting time from the outset, before the first time event arrives.
  clock->text = ClockText(GameController::instance ? GameController::instance->StartingTime : 0);
  timeRemainingText = clock;
  playObj = play;

  // On-screen controls.
  engine::CanvasGroup* controls = Group(root, "Controls");
  engine::Image* pad =
      ui::MakePanel(controls->GetSceneObject(), "Stick",
                    {{0, 0}, {0.5f, 0.5f}, {260, 260}, {340, 340}}, {1, 1, 1, 0.18f});
  auto* stick = pad->GetSceneObject().AddComponent<Joystick>();
  stick->_xStick = ui::MakePanel(pad->GetSceneObject(), "StickX",
                                 {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {90, 90}});
  stick->_yStick = ui::MakePanel(pad->GetSceneObject(), "StickY",
                                 {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {50, 50}});
  // The two markers let touches through to the pad beneath, which carries the Joystick.
  for (const engine::Ref<engine::Image>& i : {stick->_xStick, stick->_yStick})
    i->raycastTarget = false;
  // The raptor is looked up only once, here. Without one the two buttons are drawn but do nothing.
  Player* player = MiniGameWorld::instance ? MiniGameWorld::instance->raptor.Get() : nullptr;
  engine::Button* jump =
      Pressable(controls->GetSceneObject(), "Jump", {{1, 0}, {0.5f, 0.5f}, {-420, 200}, {240, 240}},
                "RaptorJump", engine::Color{0.2f, 0.5f, 0.85f, 0.95f}, 40);
  engine::Button* bite =
      Pressable(controls->GetSceneObject(), "Bite", {{1, 0}, {0.5f, 0.5f}, {-170, 330}, {240, 240}},
                "RaptorBite", ui::kAccentColour, 40);
  if (player) {
    jump->onClick.Subscribe(player, &Player::StartJump);
    bite->onClick.Subscribe(player, &Player::StartBite);
  }
  controlsObj = controls;

  // Results.
  engine::CanvasGroup* over = Group(root, "GameOver");
  engine::Image* panel = ui::MakePanel(over->GetSceneObject(), "Results",
                                       {{0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {900, 760}});
  engine::SceneObject& p = panel->GetSceneObject();
  Label(p, "ResultsTitle", {{0.5f, 1}, {0.5f, 0.5f}, {0, -70}, {820, 100}}, "RaptorTimeUp", 70)
      ->color = ui::kSelectedColour;
  // Rows 70 high sit 75 apart; the score drops 90 to stand off from the counts.
  workersKilledText = Row(p, "RaptorWorkers", -170);
  equipmentDestroyedText = Row(p, "RaptorEquipment", -245);
  floorsClimbedText = Row(p, "RaptorFloors", -320);
  scoreText = Row(p, "RaptorScore", -410);
  Pressable(p, "Restart", {{0.5f, 0}, {0.5f, 0.5f}, {-200, 200}, {360, 110}}, "RaptorRestart",
            ui::kAccentColour, 40)
      ->onClick.Subscribe(this, &UI::RestartGame);
  engine::Button* reward =
      Pressable(p, "RewardedButton", {{0.5f, 0}, {0.5f, 0.5f}, {200, 200}, {360, 110}},
                "RaptorTripleScore", ui::kButtonColour, 32);
  reward->onClick.Subscribe(this, &UI::OnButtonClickShowRewardedAd);
  rewardedButton = &reward->GetSceneObject();
  spacer = ui::MakeElement(p, "Spacer", {{0.5f, 0}, {0.5f, 0.5f}, {200, 200}, {360, 110}});
  gameOverObj = over;

  // Always there: the way back and the best score.
  engine::Button* menu = Pressable(root, "Menu", {{0, 1}, {0, 1}, {30, -30}, {220, 90}}, "Menu",
                                   ui::kButtonColour, 36);
  // Menu and high score hang from the canvas root, not from a group, so no call to Show hides
  // them.
  menu->GetSceneObject().AddComponent<Brakkon::UIButtonSceneLoader>()->sceneName =
      Brakkon::SceneName::Menu;
  // Left empty here; ShowHighScore fills it when OnEnable runs after Awake.
  highScoreText = ui::MakeText(root, "HighScore", {{1, 1}, {1, 1}, {-30, -40}, {620, 70}}, "", 38,
                               engine::TextAnchor::MiddleRight);

  // Leaves only the prompt up, so the run waits for the first touch.
  Show(start, true);
  Show(play, false);
  Show(controls, false);
  Show(over, false);
  ShowRewardedButton(false);
}

}  // namespace Raptor_Game
