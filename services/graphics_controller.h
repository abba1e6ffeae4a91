#pragma once
// GraphicsController: four graphics levels (0..3), each a render scale and whether HDR is on,
// kept in the setting "Resolution" (default 2). On the first start of a new version
// ("Version") it measures the frame rate and steps the level down while the game runs below
// 40 frames per second. It also applies slow motion (time scale 0.2) and keeps the frame
// rate target at 60. Writes graphics_level (level, render scale, hdr) and time_scale (value).

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"

namespace Brakkon {

class GraphicsController : public engine::Component {
  BRAKKON_COMPONENT(GraphicsController)

 public:
  static inline engine::Event<int> onGraphicsChangedE;
  static inline engine::Ref<GraphicsController> instance;
  /// The version whose first start runs the measurement.
  static constexpr const char* kVersion = "0.1";

  int _maximumGraphicsLevel = 3;
  int _graphicsLevel = 1;
  bool _setResolution = false;
  float _second = -1;
  float _frames = 0;

  /// Next level, wrapping to 0 after the highest.
  void GraphicsModified();
  /// Applies, stores and announces the level.
  void SetRendering();
  void SetStartingGraphics();
  void SetSlowMo(bool timeSlowed);
  /// One frame of the measurement: `unscaledSeconds` real seconds, `sinceStart` since the
  /// game started.
  void MeasureFrame(float unscaledSeconds, double sinceStart);
  /// True while a first start measures the frame rate to pick its level (it stores the level
  /// once, a few seconds in).
  bool MeasuringFrameRate() const { return _setResolution; }
  static float RenderScaleOf(int level);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void AnnounceLevel();
};

}  // namespace Brakkon
