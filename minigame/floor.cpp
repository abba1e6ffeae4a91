/*
 * Grows the tower one floor at a time: when something on a player layer enters a floor's trigger,
 * that floor has the generator add one above it, then reports its own index to the game. The
 * generator is reached through a shared static reference, set in Awake. New floors come from one
 * of three templates and are then given clocks and workers.
 */
#include "minigame/floor.h"

#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/physics2d/physics2d.h"
#include "minigame/game_controller.h"

namespace Raptor_Game {

engine::Vec2 Floor::BoxSize() const {
  const auto* box = GetSceneObject().GetComponent<engine::BoxCollider2D>();
  return box ? box->size : engine::Vec2{0, 0};
}

void Floor::OnTriggerEnter2D(engine::Collider2D& other) {
  if (FloorAdded) return;
  const int layer = other.GetSceneObject().GetLayer();
  if ((playerLayer & (1u << layer)) == 0) return;
  // Set before the new floor is made, so a floor asks for at most one, however often its trigger
  // is entered.
  FloorAdded = true;
  FloorGenerator::AddFloor(*this);
  if (GameController* game = GameController::instance.Get()) game->AddFloor(index);
}

void FloorGenerator::Awake() {
  generator = this;
}

void FloorGenerator::OnDestroy() {
  // Clears the reference only if it still points here, so a newer generator that took over in its
  // Awake is kept.
  if (generator.Get() == this) generator = nullptr;
}

Floor* FloorGenerator::AddFloor(Floor& triggeredFloor) {
  FloorGenerator* self = generator.Get();
  if (!self) return nullptr;
  // About a third each: 0.2 gives left, 0.5 middle and 0.9 right.
  const float r = engine::Random::Global().Value();
  engine::SceneObject* chosen = r < 0.33f    ? self->_floorObjLeft.Get()
                                : r <= 0.66f ? self->_floorObjMiddle.Get()
                                             : self->_floorObjRight.Get();
  if (!chosen) return nullptr;
  const engine::Vec3 at =
      triggeredFloor.GetTransform().GetPosition() + engine::Vec3{0, kFloorSpacing, 0};
  engine::InstantiateOptions options;
  options.parent = &self->GetSceneObject();
  options.position = &at;
  engine::SceneObject* made = self->GetEngine().Instantiate(*chosen, options);
  Floor* floor = made ? made->GetComponent<Floor>() : nullptr;
  if (!floor) return nullptr;
  floor->index = triggeredFloor.index + 1;
  made->SetName("Floor " + std::to_string(floor->index));
  self->AddTimeObject(*floor);
  self->AddWorkerObject(*floor);
  return floor;
}

void FloorGenerator::AddTimeObject(Floor& floor) {
  engine::SceneObject* clock = _timeObj.Get();
  if (!clock) return;
  engine::Random& random = engine::Random::Global();
  const int n = random.Range(0, 2);
  const engine::Vec2 size = floor.BoxSize();
  const engine::Vec3 base = floor.GetTransform().GetPosition();
  for (int i = 0; i < n; ++i) {
    // Only the middle two thirds of the box's width are used: a width of 12 gives x from -4 to 4.
    const float x = random.Range(-size.x / 3, size.x / 3);
    const float dy = random.Range(0.0f, size.y / 3);
    const engine::Vec3 at{x, base.y + dy, 0};
    engine::InstantiateOptions options;
    options.parent = &floor.GetSceneObject();
    options.position = &at;
    GetEngine().Instantiate(*clock, options);
  }
}

void FloorGenerator::AddWorkerObject(Floor& floor) {
  engine::SceneObject* worker = _workerObj.Get();
  if (!worker) return;
  engine::Random& random = engine::Random::Global();
  const int n = random.Range(1, 4);
  const engine::Vec2 size = floor.BoxSize();
  const engine::Vec3 base = floor.GetTransform().GetPosition();
  // The worker template's own local y serves as its height above the floor's position.
  const float height = worker->GetTransform().GetLocalPosition().y;
  // Here n is an upper bound: a spot with no ground below is skipped without another try, so a
  // floor can end up with fewer workers, even none.
  for (int i = 0; i < n; ++i) {
    const float x = random.Range(-size.x / 2, size.x / 2);
    // Workers stand only where there is floor under them.
    if (!engine::Physics2D::Raycast({x, base.y}, {0, -1}, 5, groundLayer)) continue;
    const engine::Vec3 at{x, base.y + height, 0};
    engine::InstantiateOptions options;
    options.parent = &floor.GetSceneObject();
    options.position = &at;
    GetEngine().Instantiate(*worker, options);
  }
}

}  // namespace Raptor_Game
