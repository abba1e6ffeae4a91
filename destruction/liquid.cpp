#include "destruction/liquid.h"

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"

namespace Brakkon {
namespace {

// A material reads 0 for a property its shader lacks; a real fill level is never this low.
constexpr float kLowestFill = 0.435f;

}  // namespace

void Liquid::Start() {
  engine::Random& random = engine::Random::Global();
  const engine::Color colour =
      _colours[static_cast<size_t>(random.Range(0, static_cast<int>(_colours.size())))];
  const float amount = random.Range(0.45f, 0.7f);
  float shownAmount = 0;
  if (engine::Renderer* renderer = GetComponent<engine::Renderer>()) {
    engine::Material* material = renderer->GetMaterial();
    material->SetColor("_Colour", colour);
    material->SetFloat("_Amount", amount);
    shownAmount = material->GetFloat("_Amount");
  }
  engine::ParticleSystem* particles = _particles.Get();
  if (!particles) return;
  if (shownAmount < kLowestFill) {
    GetEngine().Destroy(particles);
    return;
  }
  particles->startColor = colour;
}

}  // namespace Brakkon
