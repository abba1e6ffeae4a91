/*
 * Turns a graphics level into a render scale and an HDR switch, stores it and raises an event with
 * it. Awake takes one of two paths by the stored version: a matching one applies the stored level
 * at once, any other starts a measurement that Update feeds frame by frame. Both paths end in
 * SetRendering, so the applied, stored and announced levels stay together.
 */
#include "services/graphics_controller.h"

#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/render/render_settings.h"
#include "engine/storage/settings_store.h"
#include "ui/game_ui.h"
#include "ui/ui_graphics_button.h"

namespace Brakkon {

namespace {
constexpr const char* kLevelKey = "Resolution";
constexpr const char* kVersionKey = "Version";
constexpr int kDefaultLevel = 2;
constexpr float kSlowTimeScale = 0.2f;
constexpr float kFrameRateFloor = 40;
constexpr double kMeasureAfterSeconds = 3;
}  // namespace

// Levels 0 and 1 share 0.5 and differ in HDR alone; levels 2 and 3 both have HDR and differ in
// scale, 0.75 against 1.
float GraphicsController::RenderScaleOf(int level) {
  if (level < 2) return 0.5f;
  return level == 2 ? 0.75f : 1.0f;
}

void GraphicsController::Awake() {
  instance = this;
  engine::SettingsStore& settings = engine::SettingsStore::Default();
  if (settings.GetString(kVersionKey) == kVersion) {
    SetStartingGraphics();
  } else {
    // The version is written before the measurement finishes, so later starts that find it take
    // the branch above.
    _setResolution = true;
    settings.SetString(kVersionKey, kVersion);
    static_cast<void>(settings.Save());  // a failed save is logged by the store
  }
}

void GraphicsController::OnEnable() {
  UIButtonGraphics::onButtonPressedE.Subscribe(this, &GraphicsController::GraphicsModified);
  GameUI::onMenuShowUIE.Subscribe(this, &GraphicsController::SetRendering);
  GameUI::onSlowTimeE.Subscribe(this, &GraphicsController::SetSlowMo);
  // A new scene's level displays are filled in.
  AnnounceLevel();
}

void GraphicsController::OnDisable() {
  UIButtonGraphics::onButtonPressedE.Unsubscribe(this, &GraphicsController::GraphicsModified);
  GameUI::onMenuShowUIE.Unsubscribe(this, &GraphicsController::SetRendering);
  GameUI::onSlowTimeE.Unsubscribe(this, &GraphicsController::SetSlowMo);
}

void GraphicsController::OnDestroy() {
  // A later controller's Awake may have taken the reference over; it must then stay.
  if (instance.Get() == this) instance = nullptr;
}

void GraphicsController::GraphicsModified() {
  _graphicsLevel = _graphicsLevel >= _maximumGraphicsLevel ? 0 : _graphicsLevel + 1;
  SetRendering();
}

void GraphicsController::SetRendering() {
  if (_graphicsLevel >= 0 && _graphicsLevel <= 3)
    engine::RenderSettings::SetRenderScale(RenderScaleOf(_graphicsLevel));
  engine::RenderSettings::SetHdr(_graphicsLevel > 0);
  engine::SettingsStore& settings = engine::SettingsStore::Default();
  settings.SetInt(kLevelKey, _graphicsLevel);
  static_cast<void>(settings.Save());  // a failed save is logged by the store
  engine::EventLog::Write("graphics_level",
                          {{"level", _graphicsLevel},
                           {"render_scale", engine::RenderSettings::RenderScale()},
                           {"hdr", engine::RenderSettings::Hdr()}});
  AnnounceLevel();
}

void GraphicsController::AnnounceLevel() {
  onGraphicsChangedE.Raise(_graphicsLevel);
}

void GraphicsController::SetStartingGraphics() {
  _graphicsLevel = engine::SettingsStore::Default().GetInt(kLevelKey, kDefaultLevel);
  SetRendering();
}

void GraphicsController::SetSlowMo(bool timeSlowed) {
  const float scale = timeSlowed ? kSlowTimeScale : 1.0f;
  GetEngine().GetClock().SetTimeScale(scale);
  engine::EventLog::Write("time_scale", {{"value", scale}});
}

// Frames are counted over windows of about one second; the first lasts about two because _second
// starts at -1. At 30 frames per second a one-second window counts about 30, under the floor of
// 40.
void GraphicsController::MeasureFrame(float unscaledSeconds, double sinceStart) {
  if (!_setResolution) return;
  if (_second >= 1) {
    engine::SettingsStore& settings = engine::SettingsStore::Default();
    bool stepped = false;
    if (_frames < kFrameRateFloor && sinceStart > kMeasureAfterSeconds) {
      // A slow window at scale 0.75 stores level 1, which SetStartingGraphics below reads back and
      // applies; the next window then judges that level.
      const float scale = engine::RenderSettings::RenderScale();
      if (scale == 1.0f)
        settings.SetInt(kLevelKey, 2), stepped = true;
      else if (scale == 0.75f)
        settings.SetInt(kLevelKey, 1), stepped = true;
      else if (scale == 0.55f)
        settings.SetInt(kLevelKey, 0), stepped = true;
    }
    // Past the first three seconds, a window that brings no step ends the measurement.
    if (!stepped && sinceStart > kMeasureAfterSeconds) {
      _setResolution = false;
      static_cast<void>(settings.Save());  // a failed save is logged by the store
    }
    _second = 0;
    _frames = 0;
    SetStartingGraphics();
  }
  _second += unscaledSeconds;
  _frames += 1;
}

void GraphicsController::Update() {
  if (_setResolution) {
    const engine::Clock& clock = GetEngine().GetClock();
    // Unscaled time keeps slow motion from stretching the windows.
    MeasureFrame(clock.UnscaledDeltaTime(), clock.UnscaledTime());
  }
}

}  // namespace Brakkon
