#pragma once
// A rectangle of flat colour or a sprite, tinted by its colour. A filled image shows only a
// part of itself (bars, reload masks, radial timers): fillAmount in [0, 1] of it, measured
// horizontally, vertically or around its centre from the fill origin.

#include "engine/ui/graphic.h"
#include "engine/ui/sprite.h"

namespace engine {

class Image final : public Graphic {
  BRAKKON_COMPONENT(Image)

 public:
  /// Sliced keeps the sprite's border unstretched (rounded panels of any size).
  enum class Type : uint8_t { Simple, Sliced, Filled };
  enum class FillMethod : uint8_t { Horizontal, Vertical, Radial360 };
  /// Horizontal: 0 left, 1 right. Vertical: 0 bottom, 1 top. Radial: 0 bottom, 1 right,
  /// 2 top, 3 left.
  using FillOrigin = int;

  /// Null draws flat colour.
  SpritePtr sprite;
  Type type = Type::Simple;
  FillMethod fillMethod = FillMethod::Horizontal;
  FillOrigin fillOrigin = 0;
  /// Radial fills turn clockwise from the origin when true.
  bool fillClockwise = true;
  /// Keeps the sprite's proportions inside the rectangle (centred).
  bool preserveAspect = false;
  /// Sliced images: canvas units per sprite pixel of the border.
  float pixelsPerUnitMultiplier = 1.0f;

  /// How much of a filled image shows, in [0, 1].
  float GetFillAmount() const { return _fillAmount; }
  /// Clamped to [0, 1]; not-a-number counts as 0.
  void SetFillAmount(float amount);

  template <class F>
  static void DeclareFields(F& f) {
    Graphic::DeclareFields(f);
    f("sprite", &Image::sprite);
    f("imageType", &Image::type);  // "type" names the component in content files
    f("fillMethod", &Image::fillMethod);
    f("fillOrigin", &Image::fillOrigin);
    f("fillAmount", &Image::_fillAmount);
    f("fillClockwise", &Image::fillClockwise);
    f("preserveAspect", &Image::preserveAspect);
    f("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier);
  }

  void Awake() override { SetFillAmount(_fillAmount); }
  void Populate(GraphicBuildContext& context) override;

 private:
  void PopulateSliced(UiDrawList& list, const Rect& local, const Color& c);
  float _fillAmount = 1.0f;
};

template <>
struct EnumNames<Image::Type> {
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 3> kNames = {"Simple", "Sliced", "Filled"};
  static constexpr std::array<Image::Type, 3> kValues = {Image::Type::Simple, Image::Type::Sliced,
                                                         Image::Type::Filled};
};

template <>
struct EnumNames<Image::FillMethod> {
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 3> kNames = {"Horizontal", "Vertical", "Radial360"};
  static constexpr std::array<Image::FillMethod, 3> kValues = {
      Image::FillMethod::Horizontal, Image::FillMethod::Vertical, Image::FillMethod::Radial360};
};

}  // namespace engine
