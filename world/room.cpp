#include "world/room.h"

namespace Brakkon {

int32_t Room::Id() {
  const Room* current = room.Get();
  return current ? current->_roomId : kNoRoomId;
}

bool Room::OnlyLightsBrokenInBar() {
  const Room* current = room.Get();
  return current ? current->onlyLightsBrokenInBar : true;
}

int32_t Room::LightsBrokenInBar() {
  const Room* current = room.Get();
  return current ? current->lightsBrokenCount : 0;
}

void Room::RoomBreakableDestroyed(bool isLight) {
  if (Id() != kBarRoomId) return;
  Room* current = room.Get();
  if (isLight)
    ++current->lightsBrokenCount;
  else
    current->onlyLightsBrokenInBar = false;
}

void Room::Awake() {
  onlyLightsBrokenInBar = true;
  lightsBrokenCount = 0;
}

void Room::OnEnable() {
  // Here rather than in Awake: a copy prepared ahead wakes long before it is switched on.
  room = this;
  onRoomCameraE.Raise(_cameraPositioning, _cameraRotation, _cameraClamp);
}

}  // namespace Brakkon
