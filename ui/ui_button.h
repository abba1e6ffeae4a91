#pragma once
// The two button bases. A button component sits on an object that also carries the toolkit's
// engine::Button; when it starts it hooks that button's click to its virtual OnButtonPressed,
// so the most derived override runs on each click. Buttons only announce a press through a
// static event; the controllers that own the behaviour listen to it.
//
//   ::UIButton         the plain base: its event is the button click sound.
//   Brakkon::UIButton  the game's own base: same shape, its event has no listener.
//
// Every click is also written to the event log as ui_pressed (the object's name).

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "engine/core/object.h"
#include "engine/ui/button.h"

class UIButton : public engine::Component {
  BRAKKON_COMPONENT(UIButton)

 public:
  /// Every press that reaches this base's OnButtonPressed (the click sound listens).
  static inline engine::Event<> onUIButtonPressedE;

  /// The toolkit button on the same object, looked up when the component starts.
  engine::Ref<engine::Button> btn;

  virtual void OnButtonPressed();
  /// Whether btn accepts presses.
  virtual void OnButtonInteractable(bool value);

  void Start() override;
  void OnDestroy() override;

 private:
  void Clicked();
};

namespace Brakkon {

class UIButton : public engine::Component {
  BRAKKON_COMPONENT(UIButton)

 public:
  /// Raised by presses that reach this base; nothing in the game listens, so presses of its
  /// subclasses make no click sound.
  static inline engine::Event<> onUIButtonPressedE;

  engine::Ref<engine::Button> btn;

  virtual void OnButtonPressed();
  virtual void OnButtonInteractable(bool value);

  void Start() override;
  void OnDestroy() override;

 private:
  void Clicked();
};

/// Writes the ui_pressed event for a press of the element named `name`.
void LogUiPressed(const std::string& name);

}  // namespace Brakkon
