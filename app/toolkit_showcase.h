#pragma once
// The toolkit showcase scene's logic: its buttons, toggle and slider are wired in the
// content file to these operations, which drive the fill bar and the status line and
// play a sound.

#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"

namespace engine {
class AudioSource;
}

namespace Brakkon::app {

class ToolkitShowcase final : public engine::Component {
  BRAKKON_COMPONENT(ToolkitShowcase)

 public:
  ToolkitShowcase();
  ~ToolkitShowcase() override;

  engine::Ref<engine::Image> fillBar;
  engine::Ref<engine::Text> status;
  std::string sound = "button_click";

  template <class F>
  static void DeclareFields(F& f) {
    f("fillBar", &ToolkitShowcase::fillBar);
    f("status", &ToolkitShowcase::status);
    f("sound", &ToolkitShowcase::sound);
  }

  /// Registers the operations the content file names.
  static void RegisterActions();

  void PlaySound();
  void SetFill(float amount);
  void SetLights(bool on);
  void Say(const std::string& message);

 private:
  std::unique_ptr<engine::AudioSource> _source;
};

}  // namespace Brakkon::app
