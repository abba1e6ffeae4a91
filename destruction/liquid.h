#pragma once
// A container of liquid whose colour and fill level are picked at random when it starts.

#include <array>

#include "engine/core/component.h"
#include "engine/math/vec.h"
#include "engine/render/particle_system.h"

namespace Brakkon {

class Liquid : public engine::Component {
  BRAKKON_COMPONENT(Liquid)

 public:
  /// A particle effect of the container, tinted like the liquid (removed when the
  /// container's shader shows no liquid).
  engine::Ref<engine::ParticleSystem> _particles;

  /// The possible liquid colours (sRGB).
  static constexpr std::array<engine::Color, 8> _colours{{{0.0f, 0.6f, 0.1f},
                                                          {0.85f, 0.15f, 0.0f},
                                                          {0.0f, 0.15f, 0.85f},
                                                          {0.9f, 0.6f, 0.0f},
                                                          {0.85f, 0.0f, 0.9f},
                                                          {0.6f, 0.34f, 0.8f},
                                                          {0.52f, 0.26f, 0.0f},
                                                          {0.28f, 0.52f, 0.56f}}};

  void Start() override;

  template <class F>
  static void DeclareFields(F& f) {
    f("_particles", &Liquid::_particles);
  }
};

}  // namespace Brakkon
