#pragma once
// The pop-up windows shared by the main menu and the HUD: the settings window (graphics
// level, sound, languages, links, exit) and the room window (a button per room).

#include <string>

#include "engine/math/vec.h"

namespace engine {
class SceneObject;
}
namespace Tweening {
class WindowTween;
}

namespace Brakkon::ui {

/// A tweened window named `name` under `parent`, centred, opening to `size`; its contents
/// go under the returned window's child "Contents". Starts closed.
Tweening::WindowTween* MakeWindow(engine::SceneObject& parent, const std::string& name,
                                  engine::Vec2 size, const std::string& titleKey);
/// Fills the contents the window's ScaleTween pops in (every direct child of "Contents").
void FinishWindow(Tweening::WindowTween& window);
/// The settings window.
Tweening::WindowTween* MakeSettingsWindow(engine::SceneObject& parent, bool withExit);
/// The room window: a button per room of UI/Rooms.
Tweening::WindowTween* MakeRoomWindow(engine::SceneObject& parent);
/// A localised label on a button made by MakeButton.
void Localise(engine::SceneObject& button, const std::string& key);

}  // namespace Brakkon::ui
