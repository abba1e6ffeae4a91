#pragma once
// Floor: one storey of the endless tower. Its trigger box spans the storey; the first time
// the raptor enters it, the storey is counted as climbed and the next one is stacked on top.
// FloorGenerator: makes those storeys (one of three layouts at random) and stocks them with
// workers and, on about half of them, a clock pick-up.

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/object.h"
#include "engine/physics2d/collider2d.h"

namespace Raptor_Game {

class Floor : public engine::Component, public engine::Contact2DListener {
  BRAKKON_COMPONENT(Floor)

 public:
  uint32_t playerLayer = 0;
  bool FloorAdded = false;
  /// The storey's number: 0 for the ground floor.
  int32_t index = 0;

  template <class F>
  static void DeclareFields(F& f) {
    f("playerLayer", &Floor::playerLayer);
    f("FloorAdded", &Floor::FloorAdded);
    f("index", &Floor::index);
  }

  /// The storey's trigger box size (w × h), m.
  engine::Vec2 BoxSize() const;
  void OnTriggerEnter2D(engine::Collider2D& other) override;
};

class FloorGenerator : public engine::Component {
  BRAKKON_COMPONENT(FloorGenerator)

 public:
  static inline engine::Ref<FloorGenerator> generator;
  /// Storeys are stacked this far apart, m.
  static constexpr float kFloorSpacing = 20;

  engine::Ref<engine::SceneObject> _floorObjLeft, _floorObjMiddle, _floorObjRight;
  engine::Ref<engine::SceneObject> _timeObj, _workerObj;
  uint32_t groundLayer = 0;

  static Floor* AddFloor(Floor& triggeredFloor);
  void AddTimeObject(Floor& floor);
  void AddWorkerObject(Floor& floor);

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace Raptor_Game
