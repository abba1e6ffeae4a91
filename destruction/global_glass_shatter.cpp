#include "destruction/global_glass_shatter.h"

#include "engine/render/particle_system.h"
#include "world/room_controller.h"

namespace Brakkon {

void GlobalGlassShatter::Awake() {
  _glassShatter = GetComponent<engine::ParticleSystem>();
}

// The reset and room buttons raise events of their own once the interface exists; until
// then the room controller's reset (which both of them lead to) clears the burst.
void GlobalGlassShatter::OnEnable() {
  RoomController::onResetRoomE.Subscribe(this, &GlobalGlassShatter::ResetRoom);
}

void GlobalGlassShatter::OnDisable() {
  RoomController::onResetRoomE.Unsubscribe(this, &GlobalGlassShatter::ResetRoom);
}

void GlobalGlassShatter::ResetRoom() {
  StopPS();
}

void GlobalGlassShatter::SelectRoom(const RoomData&) {
  StopPS();
}

void GlobalGlassShatter::StopPS() {
  if (engine::ParticleSystem* ps = _glassShatter.Get()) ps->Clear();
}

}  // namespace Brakkon
