#pragma once
// The HUD's arcade window: it pops up when the arcade cabinet is first broken and offers
// to start the mini-game (Play) or to go on wrecking (close).

namespace engine {
class SceneObject;
}
namespace Tweening {
class WindowTween;
}

namespace Brakkon::ui {

/// The window under `parent`, closed.
Tweening::WindowTween* MakeRaptorWindow(engine::SceneObject& parent);

}  // namespace Brakkon::ui
