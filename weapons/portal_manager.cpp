/*
 * Keeps a cursor into the portal list that each activation advances and a room reset rewinds,
 * listening for resets between OnEnable and OnDisable.
 */
#include "weapons/portal_manager.h"

#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "world/room_controller.h"

namespace Brakkon {

void PortalManager::Awake() {
  Singleton<PortalManager>::Awake();
}

void PortalManager::Start() {
  // Only the registered singleton parks the portals.
  if (!IsInstance()) return;
  // Both wait parked until the first activation.
  for (const engine::Ref<Portal>& p : portals)
    if (Portal* portal = p.Get()) portal->DisablePortal();
}

void PortalManager::OnEnable() {
  RoomController::onResetRoomE.Subscribe(this, &PortalManager::ResetPortals);
}

void PortalManager::OnDisable() {
  RoomController::onResetRoomE.Unsubscribe(this, &PortalManager::ResetPortals);
}

void PortalManager::ActivatePortal(const engine::Vec3& pos) {
  if (portals.empty()) {
    engine::Log::Warning("PortalManager: there are no portals to place");
    return;
  }
  // The index is also a content field, so a loaded value can lie outside the list; the subscript
  // below needs it in range.
  if (portalIndex < 0 || portalIndex >= static_cast<int32_t>(portals.size())) portalIndex = 0;
  const int32_t which = portalIndex;
  if (Portal* portal = portals[static_cast<size_t>(which)].Get()) portal->EnablePortal(pos);
  // With two portals, 0 goes to 1 and 1 back to 0; an empty slot still uses up its turn.
  portalIndex = (portalIndex + 1) % static_cast<int32_t>(portals.size());
  engine::EventLog::Write("portal_placed", {{"which", which}, {"position", pos}});
}

void PortalManager::ResetPortals() {
  portalIndex = 0;
  for (const engine::Ref<Portal>& p : portals)
    if (Portal* portal = p.Get()) portal->DisablePortal();
}

}  // namespace Brakkon
