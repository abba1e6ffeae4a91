#pragma once
// Every component type the furnished room's content names, registered once per test process:
// tests that load the shipped rooms and templates need them all, in the order the program
// registers them.

#include "characters/character_types.h"
#include "destruction/destruction_types.h"
#include "engine/animation/animator.h"
#include "engine/core/type_info.h"
#include "engine/physics/physics_components.h"
#include "engine/render/render_components.h"
#include "engine/ui/ui_system.h"
#include "platform/camera_shake/camera_shaker.h"
#include "services/service_types.h"
#include "ui/ui_types.h"
#include "weapons/weapon_types.h"
#include "world/world_types.h"

namespace Brakkon::test {

inline void RegisterGameTypes() {
  static const bool registered = [] {
    engine::ComponentTypes::Register<engine::Transform>();
    engine::RegisterPhysicsComponents();
    engine::RegisterRenderComponents();
    engine::RegisterUiComponents();
    engine::ComponentTypes::Register<platform::CameraShaker>();
    RegisterServiceTypes();
    RegisterDestructionTypes();
    engine::ComponentTypes::Register<engine::Animator>();
    RegisterCharacterTypes();
    RegisterUiTypes();
    RegisterWeaponTypes();
    RegisterWorldTypes();
    return true;
  }();
  (void)registered;
}

}  // namespace Brakkon::test
