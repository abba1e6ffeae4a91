#pragma once
// The base of interface controls that a pointer can press and the event system can select
// (buttons, toggles, sliders). A selectable is interactable when its own flag is set and every
// canvas group above it is interactable; otherwise it ignores pointers, is not selected by a
// press, and its target graphic shows the disabled colour.

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer_event.h"

namespace engine {

class Graphic;

/// Tints of a selectable's target graphic in each state (multiplied by colorMultiplier).
struct ColorBlock {
  Color normalColor{1, 1, 1, 1};
  Color highlightedColor{0.96f, 0.96f, 0.96f, 1};
  Color pressedColor{0.78f, 0.78f, 0.78f, 1};
  Color selectedColor{0.96f, 0.96f, 0.96f, 1};
  Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
  float colorMultiplier = 1.0f;

  template <class F>
  static void DeclareFields(F& f) {
    f("normalColor", &ColorBlock::normalColor);
    f("highlightedColor", &ColorBlock::highlightedColor);
    f("pressedColor", &ColorBlock::pressedColor);
    f("selectedColor", &ColorBlock::selectedColor);
    f("disabledColor", &ColorBlock::disabledColor);
    f("colorMultiplier", &ColorBlock::colorMultiplier);
  }
};

class Selectable : public Component,
                   public PointerDownReceiver,
                   public PointerUpReceiver,
                   public PointerEnterReceiver,
                   public PointerExitReceiver,
                   public SelectionReceiver {
  BRAKKON_COMPONENT(Selectable)

 public:
  enum class Transition : uint8_t { None, ColorTint };
  enum class State : uint8_t { Normal, Highlighted, Pressed, Selected, Disabled };

  /// The control's own switch; see IsInteractable for the canvas groups.
  bool interactable = true;
  Transition transition = Transition::ColorTint;
  /// The graphic tinted by state; when unset, the first graphic on the same object.
  Ref<Graphic> targetGraphic;
  ColorBlock colors;

  template <class F>
  static void DeclareFields(F& f) {
    f("interactable", &Selectable::interactable);
    f("transition", &Selectable::transition);
    f("targetGraphic", &Selectable::targetGraphic);
    f("colors", &Selectable::colors);
  }

  /// Own flag, active and enabled, and every canvas group above allows interaction.
  bool IsInteractable() const;
  /// The state the colour tint shows.
  State CurrentState() const;
  /// Makes this object the event system's selected object.
  void Select();
  /// Re-applies the colour tint (the canvas does this at each layout).
  void RefreshVisual(bool groupsInteractable);

  void Awake() override;
  void OnDisable() override;
  void OnPointerDown(const PointerEvent& event) override;
  void OnPointerUp(const PointerEvent& event) override;
  void OnPointerEnter(const PointerEvent& event) override;
  void OnPointerExit(const PointerEvent& event) override;
  void OnSelect() override;
  void OnDeselect() override;

 protected:
  bool IsPointerDown() const { return _pointerDown; }

 private:
  bool _pointerDown = false;
  bool _pointerInside = false;
  bool _hasSelection = false;
};

template <>
struct EnumNames<Selectable::Transition> {
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 2> kNames = {"None", "ColorTint"};
  static constexpr std::array<Selectable::Transition, 2> kValues = {
      Selectable::Transition::None, Selectable::Transition::ColorTint};
};

}  // namespace engine
