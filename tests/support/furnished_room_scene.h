#pragma once
// The game's own room scene in a test world, built from the shipped content as the program
// builds it: the interface without fonts, a silent sound system and a data folder of the
// test's own. Callers register the component types first (Brakkon::app::RegisterComponentTypes).

#include <gtest/gtest.h>

#include "engine/content/resources.h"
#include "engine/storage/data_folder.h"
#include "engine/testing/test_world.h"
#include "engine/ui/ui_system.h"
#include "services/graphics_controller.h"
#include "tests/support/test_files.h"

namespace Brakkon::test {

/// Builds the scene and runs it past a first start's frame-rate measurement, which stores the
/// graphics level once a few seconds in: frames measured after this are the game's own, not
/// a first launch's, whatever the shared data folder held.
inline void BuildFurnishedRoomScene(engine::testing::TestWorld& world) {
  engine::DataFolder::SetPath(FreshDataFolder());
  engine::UiSystem::Install(world.GetEngine(), {.loadFonts = false});
  const engine::Result<engine::AudioSystem*> silent = world.UseSilentSound();
  EXPECT_TRUE(silent) << silent.error;
  world.UseAssets();
  const engine::Status built = engine::Resources::Get().BuildScene("Scenes/Brakkon");
  EXPECT_TRUE(built) << built.error;
  for (int frame = 0; frame < 1200 && GraphicsController::instance &&
                      GraphicsController::instance->MeasuringFrameRate();
       ++frame)
    world.Step();
  EXPECT_FALSE(GraphicsController::instance && GraphicsController::instance->MeasuringFrameRate())
      << "the first start's frame-rate measurement ended";
}

}  // namespace Brakkon::test
