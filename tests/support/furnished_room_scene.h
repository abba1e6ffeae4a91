#pragma once
// The game's own room scene in a test world, built from the shipped content as the program
// builds it: the interface without fonts and a silent sound system. Callers register the
// component types first (Brakkon::app::RegisterComponentTypes).

#include <gtest/gtest.h>

#include "engine/content/resources.h"
#include "engine/testing/test_world.h"
#include "engine/ui/ui_system.h"

namespace Brakkon::test {

inline void BuildFurnishedRoomScene(engine::testing::TestWorld& world) {
  engine::UiSystem::Install(world.GetEngine(), {.loadFonts = false});
  const engine::Result<engine::AudioSystem*> silent = world.UseSilentSound();
  EXPECT_TRUE(silent) << silent.error;
  world.UseAssets();
  const engine::Status built = engine::Resources::Get().BuildScene("Scenes/Brakkon");
  EXPECT_TRUE(built) << built.error;
}

}  // namespace Brakkon::test
