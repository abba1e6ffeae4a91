#pragma once
// The breakables' world with the whole game's types and the furnished default room spawned by
// its room controller, as the game makes it.

#include <gtest/gtest.h>

#include "app/registration.h"
#include "engine/core/engine.h"
#include "engine/physics/physics.h"
#include "tests/destruction/breakable/breakable_fixture.h"
#include "world/room_controller.h"

namespace Brakkon::test {

class FurnishedRoomTest : public BreakableTest {
 protected:
  FurnishedRoomTest() {
    // The whole game's types: the room holds every kind of object.
    Brakkon::app::RegisterComponentTypes();
    engine::Physics::SetGravity({0, -9.81f, 0});
    const auto sound = world.UseSilentSound();
    EXPECT_TRUE(sound) << sound.error;
    world.UseAssets();
    EXPECT_TRUE(world.SpawnTemplate("Controllers/AudioController").Ok());
    engine::SceneObject* object = world->CreateTemplate("Room Controller");
    auto* controller = object->AddComponent<RoomController>();
    world->Instantiate(*controller, {.keepName = true});
    world.Step();
    room = RoomController::instance->SpawnedActiveRoom();
    EXPECT_NE(room, nullptr);
  }

  engine::SceneObject* room = nullptr;
};

}  // namespace Brakkon::test
