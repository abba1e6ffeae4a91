#pragma once
// The graphics button: steps the graphics level; its pips light up to the level in force.

#include <vector>

#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/ui/image.h"
#include "ui/ui_button.h"

namespace Brakkon {

class UIButtonGraphics : public Brakkon::UIButton {
  BRAKKON_COMPONENT(UIButtonGraphics)

 public:
  static inline engine::Event<> onButtonPressedE;
  std::vector<engine::Ref<engine::Image>> _graphicsPip;
  engine::Color _graphicsOn{0.98f, 0.62f, 0.18f, 1};
  engine::Color _graphicsOff{1, 1, 1, 0.25f};

  void OnButtonPressed() override;
  /// Pip i is lit when i <= level.
  void GraphicsChanged(int level);

  void OnEnable() override;
  void OnDisable() override;
};

}  // namespace Brakkon
