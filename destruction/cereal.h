#pragma once
// A cereal box that remembers whether a weapon has hit it.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/fields.h"

namespace Brakkon {

class Cereal : public engine::Component {
  BRAKKON_COMPONENT(Cereal)

 public:
  enum class CerealType : int32_t { Solar = 0, Cupid = 1, Poopy = 2 };

  CerealType cerealType = CerealType::Solar;

  /// Set once a weapon has hit the box.
  bool GetTouched() const { return _touched; }
  void SetTouched(bool touched) { _touched = touched; }

  void OnCollisionEnter(const engine::Collision& collision) override;

  template <class F>
  static void DeclareFields(F& f) {
    f("cerealType", &Cereal::cerealType);
  }

 private:
  bool _touched = false;
};

}  // namespace Brakkon

template <>
struct engine::EnumNames<Brakkon::Cereal::CerealType> {
  using T = Brakkon::Cereal::CerealType;
  static constexpr bool kHasNames = true;
  static constexpr std::array<std::string_view, 3> kNames{"Solar", "Cupid", "Poopy"};
  static constexpr std::array<T, 3> kValues{T::Solar, T::Cupid, T::Poopy};
};
