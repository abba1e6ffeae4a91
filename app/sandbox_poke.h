#pragma once
// The sandbox scene's stand-in for weapons: a tap on the room sets off a small blast where
// the tap's ray lands, pushing nearby bodies, with a sound and a camera shake.

#include <memory>
#include <string>

#include "engine/core/component.h"

namespace engine {
class AudioSource;
}

namespace Brakkon::app {

class SandboxPoke final : public engine::Component {
  BRAKKON_COMPONENT(SandboxPoke)

 public:
  SandboxPoke();
  ~SandboxPoke() override;

  float force = 9;
  float radius = 2.0f;
  std::string sound = "explosion";

  template <class F>
  static void DeclareFields(F& f) {
    f("force", &SandboxPoke::force);
    f("radius", &SandboxPoke::radius);
    f("sound", &SandboxPoke::sound);
  }

  void Update() override;

 private:
  std::unique_ptr<engine::AudioSource> _source;
};

}  // namespace Brakkon::app
