#include "destruction/debris_controller.h"

#include "world/room.h"
#include "world/room_controller.h"

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

namespace Brakkon {

void DebrisController::OnEnable() {
  ObjectProperties::onMaterialCollisionE.Subscribe(this, &DebrisController::PlayMaterialEffect);
}

void DebrisController::OnDisable() {
  ObjectProperties::onMaterialCollisionE.Unsubscribe(this, &DebrisController::PlayMaterialEffect);
}

engine::SceneObject* DebrisController::DebrisFor(
    ObjectProperties::ObjectMaterialProperty material) const {
  using M = ObjectProperties::ObjectMaterialProperty;
  switch (material) {
    case M::ROCK:
      return _rockDebris.Get();
    case M::WOOD:
    case M::WOODFLOOR:
      return _woodDebris.Get();
    case M::GLASS:
      return _glassDebris.Get();
    case M::METAL:
    case M::PIPE:
    case M::BARREL:
    case M::LIGHTMETAL:
      return _metalDebris.Get();
    case M::PLASTIC:
    case M::DUMMY:
      return _plasticDebris.Get();
    case M::WALL:
      return _wallDebris.Get();
    case M::CEREAL:
    case M::TROLLEY:
    case M::MELON:
    case M::CARD:
    case M::CAN:
    case M::JUICE:
    case M::WINDOW:
      return nullptr;
  }
  return nullptr;
}

void DebrisController::PlayMaterialEffect(ObjectProperties::ObjectMaterialProperty _objectMaterial,
                                          float /*amount*/, engine::Vec3 position) {
  // The zero vector marks a light knock: sound only.
  if (position == engine::Vec3::Zero()) return;
  engine::SceneObject* debris = DebrisFor(_objectMaterial);
  if (!debris) return;
  const engine::Quat rotation = engine::Quat::Identity();
  engine::InstantiateOptions options;
  options.position = &position;
  options.rotation = &rotation;
  // Under the room, so that a reset takes the debris away with the old room.
  if (RoomController::instance) {
    if (Room* room = RoomController::instance->GetActiveRoom()) {
      options.parent = &room->GetSceneObject();
      options.worldPositionStays = true;
    }
  }
  GetEngine().Instantiate(*debris, options);
}

}  // namespace Brakkon
