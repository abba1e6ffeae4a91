#pragma once
// FadeTransition: the black fade between scenes. One instance lives for the whole run (the
// first one created keeps itself across scene loads; later ones destroy themselves). Every
// newly loaded scene fades in from black; MenuController starts the fade to black before it
// changes scene. Each fade lasts 0.25 s of real time.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/ui/image.h"

namespace engine {
class Scene;
}

namespace Brakkon {

class FadeTransition : public engine::Component {
  BRAKKON_COMPONENT(FadeTransition)

 public:
  static inline engine::Ref<FadeTransition> Instance;

  /// The full-screen black image; made on the component's own canvas when not set.
  engine::Ref<engine::Image> _black;
  /// Remaining progress of the running fade, 1 -> 0; 0 when none runs.
  float _fade = 0;
  /// true: black to clear; false: clear to black.
  bool _fadeIn = true;

  /// Starts a fade in the other direction; ignored while one runs.
  void StartFade();
  /// True while a fade runs.
  bool CheckFade() const { return _fade > 0; }
  /// The black image's alpha now.
  float Alpha() const;
  /// One step of `seconds` real seconds (the per-frame step; tests call it directly).
  void Step(float seconds);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

 private:
  void OnSceneLoaded(engine::Scene& scene);
  void ApplyColour();
};

}  // namespace Brakkon
