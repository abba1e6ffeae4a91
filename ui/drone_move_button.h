#pragma once
// DroneMoveButton: the drone's forward or back button. Held, it sets the stick's third axis
// to `direction` (1 forward, -1 back); let go, it returns it to 0.

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/ui/pointer_event.h"

namespace Brakkon {

class DroneMoveButton : public engine::Component,
                        public engine::PointerDownReceiver,
                        public engine::PointerUpReceiver {
  BRAKKON_COMPONENT(DroneMoveButton)

 public:
  float direction = 1;

  template <class F>
  static void DeclareFields(F& f) {
    f("direction", &DroneMoveButton::direction);
  }

  void OnPointerDown(const engine::PointerEvent& event) override;
  void OnPointerUp(const engine::PointerEvent& event) override;
  void OnDisable() override;
};

}  // namespace Brakkon
