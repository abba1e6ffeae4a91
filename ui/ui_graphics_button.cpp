/*
 * Announces presses of the graphics button and colours its pips to match the graphics level, which
 * reaches it through the controller's change event.
 */
#include "ui/ui_graphics_button.h"

#include "services/graphics_controller.h"

namespace Brakkon {

void UIButtonGraphics::OnButtonPressed() {
  Brakkon::UIButton::OnButtonPressed();
  onButtonPressedE.Raise();
}

void UIButtonGraphics::GraphicsChanged(int level) {
  for (size_t i = 0; i < _graphicsPip.size(); ++i)
    if (engine::Image* pip = _graphicsPip[i].Get())
      pip->color = static_cast<int>(i) <= level ? _graphicsOn : _graphicsOff;
}

void UIButtonGraphics::OnEnable() {
  GraphicsController::onGraphicsChangedE.Subscribe(this, &UIButtonGraphics::GraphicsChanged);
  // The current level is read once here, because changes made before subscribing were not heard.
  if (GraphicsController* graphics = GraphicsController::instance.Get())
    GraphicsChanged(graphics->_graphicsLevel);
}

void UIButtonGraphics::OnDisable() {
  GraphicsController::onGraphicsChangedE.Unsubscribe(this, &UIButtonGraphics::GraphicsChanged);
}

}  // namespace Brakkon
