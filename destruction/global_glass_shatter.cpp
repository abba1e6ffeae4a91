/*
 * Clears the shared glass burst when a room is reset or selected, so no particles linger.
 * Subscriptions last only while the component is enabled.
 */
#include "destruction/global_glass_shatter.h"

#include "engine/render/particle_system.h"
#include "ui/ui_buttons.h"

namespace Brakkon {

void GlobalGlassShatter::Awake() {
  // Static, so ShardSpares::Refill can reserve the burst's particles without an instance; a later
  // Awake replaces it.
  _glassShatter = GetComponent<engine::ParticleSystem>();
}

void GlobalGlassShatter::OnEnable() {
  UIResetButton::onResetButtonE.Subscribe(this, &GlobalGlassShatter::ResetRoom);
  UIRoomButton::onRoomSelectedE.Subscribe(this, &GlobalGlassShatter::SelectRoom);
}

void GlobalGlassShatter::OnDisable() {
  UIResetButton::onResetButtonE.Unsubscribe(this, &GlobalGlassShatter::ResetRoom);
  UIRoomButton::onRoomSelectedE.Unsubscribe(this, &GlobalGlassShatter::SelectRoom);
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
