/*
 * A click subscription is held only while the component is enabled; a press passes the request on
 * through a static event.
 */
#include "weapons/ui_button_detonate.h"

#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"
#include "engine/ui/button.h"

namespace Brakkon {

void UIButtonDetonate::OnEnable() {
  if (auto* button = GetComponent<engine::Button>())
    _click = button->onClick.Subscribe([this] { OnButtonPressed(); });
}

void UIButtonDetonate::OnDisable() {
  if (auto* button = GetComponent<engine::Button>()) button->onClick.Unsubscribe(_click);
  _click = {};
}

void UIButtonDetonate::OnButtonPressed() {
  engine::EventLog::Write("detonate_pressed");
  onDetonationInvokedE.Raise();
  // Hiding comes after the event is raised; deactivating the object also ends the click
  // subscription through OnDisable.
  GetSceneObject().SetActive(false);
}

}  // namespace Brakkon
