#pragma once
// CharacterHitSplash: the splash of a dummy's colour where a weapon's hit hurts it. One
// particle system per dummy, moved to each hit and emitting a few particles there, so a
// hit shows without making anything new.

#include "engine/core/component.h"
#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/math/vec.h"

namespace engine {
class ParticleSystem;
}

namespace Brakkon {

class CharacterHitSplash : public engine::Component {
  BRAKKON_COMPONENT(CharacterHitSplash)

 public:
  /// Particles of one hit.
  int count = 14;

  /// The splash takes the dummy's body colour.
  void SetColour(const engine::Color& colour);
  /// A splash at `point`, thrown back along `towards` (the side the hit came from); any
  /// direction when `towards` is zero.
  void Show(const engine::Vec3& point, const engine::Vec3& towards);
  /// Makes room for the particles now, so that no hit allocates.
  void Prepare();

  void Awake() override;

  template <class F>
  static void DeclareFields(F& f) {
    f("count", &CharacterHitSplash::count);
  }

 private:
  engine::ParticleSystem* Particles();
  engine::Ref<engine::ParticleSystem> _particles;
};

}  // namespace Brakkon
