#pragma once
// The mini-game's things, built from primitives in code: the storey templates (three
// layouts that differ in where the hole to the storey above is), a worker, a piece of
// equipment, the clock pick-up, the blood splash and the raptor itself.

#include "engine/core/engine.h"

namespace Raptor_Game {

class Player;

namespace props {

/// Tower half-width inside the walls, m.
inline constexpr float kTowerHalfWidth = 13;
/// Where a storey's hole to the one above starts and ends (x), for the three layouts.
enum class Layout { Left, Middle, Right };

/// A template storey with its Floor component, walls, ledges and a piece of equipment.
engine::SceneObject* MakeFloorTemplate(engine::Engine& engine, Layout layout);
engine::SceneObject* MakeWorkerTemplate(engine::Engine& engine);
engine::SceneObject* MakeClockTemplate(engine::Engine& engine);
engine::SceneObject* MakeBloodTemplate(engine::Engine& engine);
/// The raptor standing at `position`, with its body, puppet and jaws.
Player* MakeRaptor(engine::Engine& engine, engine::Vec3 position);

/// A box or sphere drawn in flat colour under `parent` (local position and scale).
engine::SceneObject* Shape(engine::SceneObject& parent, const char* name, bool round,
                           engine::Vec3 position, engine::Vec3 scale, engine::Color colour);

}  // namespace props
}  // namespace Raptor_Game
