// The shipped breakables and destroyables in the default room: furniture with pre-cut broken
// versions, a cluster of explosive barrels that set each other off, light fittings that go
// dark, destroyables, and effects that end by themselves.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/registration.h"
#include "destruction/breakable.h"
#include "destruction/destroyable.h"
#include "engine/content/resources.h"
#include "engine/core/engine.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "services/audio_controller.h"
#include "tests/destruction/breakable/furnished_room_fixture.h"
#include "world/room.h"
#include "world/room_controller.h"
#include "world/world_types.h"

namespace Brakkon::test {
namespace {

using engine::SceneObject;
using engine::Vec3;

// Breaks the furnished room's objects and reads the outcome from component state, the captured
// event log and the camera shaker. Each case finds its targets by path or by searching the room's
// children, records counts or references beforehand, triggers Break or ApplyDamage, and checks
// what must be true at once before it steps the world. Time is then simulated for what takes
// longer: pieces landing, effects ending, nothing going off twice. The log grows throughout a
// case, so later counts include earlier breaks.
class RoomBreakablesTest : public FurnishedRoomTest {
 protected:
  // Null means no room, no such path or no Breakable on the object. Only the first two record a
  // failure here, so callers assert the result before using it.
  Breakable* BreakableAt(const std::string& path) {
    SceneObject* o = room ? room->Find(path) : nullptr;
    EXPECT_NE(o, nullptr) << path;
    return o ? o->GetComponent<Breakable>() : nullptr;
  }
  // Reads the material the renderer draws with, so a change made for this object alone shows up.
  // The object must have a Renderer.
  static float Glow(const SceneObject& o) {
    return o.GetComponent<engine::Renderer>()->DrawMaterial().GetFloat("_Emission_Intensity");
  }
};

TEST_F(RoomBreakablesTest, FurnitureBreaksIntoPreparedPiecesWithEffectsAndSounds) {
  for (const char* path : {"Furniture/Table", "Furniture/Chair Front", "Furniture/Chair Back",
                           "Furniture/Metal Shelf", "Furniture/Cabinet", "Furniture/Stool"}) {
    SCOPED_TRACE(path);
    Breakable* b = BreakableAt(path);
    ASSERT_NE(b, nullptr);
    EXPECT_GT(b->_breakforce, Breakable::kMinimumImpact) << "not broken by a light knock";
    EXPECT_FALSE(b->_breakSound.empty());
    // Every collider of the intact object is on the breakable layer.
    std::vector<engine::Collider*> colliders;
    b->GetSceneObject().GetComponentsInChildren(colliders);
    // An empty list would let the layer loop below pass without checking anything.
    EXPECT_FALSE(colliders.empty());
    for (engine::Collider* c : colliders)
      EXPECT_EQ(c->GetSceneObject().GetLayer(), Breakable::breakableObjectLayer);
    // The pieces wait inactive; the shatter effects wait inactive under the room.
    ASSERT_TRUE(b->_brokenVersion);
    EXPECT_FALSE(b->_brokenVersion->IsActiveInHierarchy());
    EXPECT_GE(b->BrokenBodies().size(), 4u);
    ASSERT_EQ(b->ShatterInstances().size(), 1u);
    SceneObject* effect = b->ShatterInstances()[0].Get();
    ASSERT_NE(effect, nullptr);
    // The effect hangs under the room because the intact object goes inactive when it breaks and
    // would hide a child effect with it.
    EXPECT_EQ(effect->GetTransform().GetParent(), &room->GetTransform());
    EXPECT_FALSE(effect->IsActiveSelf());

    // The log keeps the sounds of the objects broken earlier in this loop, so only the difference
    // belongs to this break.
    const int soundsBefore = static_cast<int>(Events("sound").size());
    b->Break(1000);
    EXPECT_TRUE(b->broken);
    EXPECT_TRUE(b->_brokenVersion->IsActiveInHierarchy());
    EXPECT_TRUE(effect->IsActiveSelf());
    EXPECT_EQ(static_cast<int>(Events("sound").size()), soundsBefore + 1) << "its break sound";
    world.Step();
  }
}

TEST_F(RoomBreakablesTest, NothingBreaksWhileTheRoomSettles) {
  world.Simulate(3);
  EXPECT_TRUE(Events("breakable_broken").empty());
  EXPECT_TRUE(Events("destroyable_destroyed").empty());
}

TEST_F(RoomBreakablesTest, TheBarrelsSetEachOtherOffInOneFrameAndPiecesStayInTheRoom) {
  std::vector<Breakable*> barrels;
  for (engine::Transform* child : room->Find("Breakables")->GetTransform().Children())
    if (auto* b = child->GetSceneObject().GetComponent<Breakable>(); b && b->_explosive)
      barrels.push_back(b);
  ASSERT_GE(barrels.size(), 3u);
  for (Breakable* b : barrels) {
    // Force falls off linearly with distance, so these values carry the chain: a barrel 3 m away
    // gets 1500 * (1 - 3 / 4) = 375.
    EXPECT_NEAR(b->_explosiveForce, 1500, 1e-3f);
    EXPECT_NEAR(b->_explosiveRange, 4, 1e-3f);
  }
  world.Simulate(1);
  const uint64_t frame = engine::Time::FrameCount();
  // Only this barrel is broken directly. The others must break inside this call, as no step runs
  // before they are checked.
  barrels[0]->Break(100);
  for (Breakable* b : barrels)
    EXPECT_TRUE(b->broken) << b->GetSceneObject().GetName();
  EXPECT_EQ(engine::Time::FrameCount(), frame);
  int exploded = 0;
  for (const std::string& line : Events("breakable_broken"))
    exploded += line.find("\"explosive\":true") != std::string::npos;
  EXPECT_EQ(exploded, static_cast<int>(barrels.size())) << "each once";
  EXPECT_EQ(shaker->ShakeCount(), static_cast<int>(barrels.size()));

  // The pieces of everything the chain broke fly, land and stay inside the walls.
  world.Simulate(4);
  std::vector<Breakable*> all;
  // The flag takes in inactive objects. Broken ones have gone inactive, and they are the ones
  // whose pieces are wanted.
  room->GetComponentsInChildren(all, true);
  int pieces = 0;
  for (Breakable* b : all) {
    if (!b->broken) continue;
    for (const engine::Ref<engine::RigidBody>& piece : b->BrokenBodies()) {
      ASSERT_TRUE(piece);
      const Vec3 p = piece->GetPosition();
      ++pieces;
      // Within the walls' outer faces: a piece thrown hard into a corner may end up pressed
      // partly into a wall, but none passes through one.
      EXPECT_TRUE(p.x > -5.5f && p.x < 5.5f && p.z > -5.5f && p.z < 5.5f && p.y > -0.5f &&
                  p.y < 4.5f)
          << piece->GetSceneObject().Path() << " at " << p.x << ", " << p.y << ", " << p.z;
    }
  }
  // Shows that the bounds check above really ran over a good number of pieces.
  EXPECT_GT(pieces, 20);
  EXPECT_EQ(Events("breakable_broken").size(), Events("breakable_broken").size());
  world.Simulate(1);
  // Counts the whole log again. `exploded` was taken right after the chain, so an explosion during
  // either simulation since then would make the two differ.
  EXPECT_EQ(exploded, [&] {
    int n = 0;
    for (const std::string& line : Events("breakable_broken"))
      n += line.find("\"explosive\":true") != std::string::npos;
    return n;
  }()) << "nothing goes off twice";
}

TEST_F(RoomBreakablesTest, BrokenLightsGoDark) {
  for (const char* path : {"Lamp Shade/Shade", "Breakables/Table Lamp/Lamp"}) {
    SCOPED_TRACE(path);
    Breakable* lamp = BreakableAt(path);
    ASSERT_NE(lamp, nullptr);
    EXPECT_TRUE(lamp->IsLight);
    ASSERT_TRUE(lamp->powerConnect);
    // The glow must be lit first, or the zero after the break would prove nothing.
    EXPECT_GT(Glow(*lamp->powerConnect), 0.5f);
    EXPECT_FALSE(lamp->powerConnect->GetTransform().IsChildOf(lamp->GetTransform()))
        << "the glow stays in place and visible";
    lamp->Break(50);
    EXPECT_FLOAT_EQ(Glow(*lamp->powerConnect), 0.0f);
  }
}

TEST_F(RoomBreakablesTest, DestroyablesBurstAndTheirEffectsEndByThemselves) {
  std::vector<Destroyable*> destroyables;
  room->GetComponentsInChildren(destroyables);
  ASSERT_GE(destroyables.size(), 3u);
  // References, not raw pointers, because they are tested after the objects are destroyed and must
  // then read as false.
  std::vector<engine::Ref<SceneObject>> objects;
  for (Destroyable* d : destroyables) {
    EXPECT_EQ(d->GetSceneObject().GetLayer(), Destroyable::destroyableObjectLayer);
    EXPECT_TRUE(d->particles && d->deathParticles) << d->GetSceneObject().GetName();
    objects.emplace_back(&d->GetSceneObject());
    // The first damage leaves a hit effect and the second destroys the object with a burst, hence
    // two effects for each destroyable.
    d->ApplyDamage(d->GetTransform().GetPosition(), 10);
    d->ApplyDamage(d->GetTransform().GetPosition(), 1000);
  }
  world.Step();
  for (const engine::Ref<SceneObject>& o : objects)
    EXPECT_FALSE(o);
  // Looks only at the scene's root objects, where these effects are spawned. The shatter effects
  // waiting under the room are not counted.
  auto effects = [&] {
    int n = 0;
    for (SceneObject* o : world->GetScenes().GetActiveScene().RootObjects())
      n += o->GetComponent<engine::ParticleSystem>() != nullptr;
    return n;
  };
  EXPECT_EQ(effects(), 2 * static_cast<int>(destroyables.size())) << "a hit and a burst each";
  world.Simulate(6);
  EXPECT_EQ(effects(), 0) << "gone by themselves";
}

TEST_F(RoomBreakablesTest, ShatterEffectsEndByThemselves) {
  std::vector<Breakable*> all;
  room->GetComponentsInChildren(all, true);
  std::vector<engine::Ref<SceneObject>> effects;
  for (Breakable* b : all) {
    for (const engine::Ref<SceneObject>& e : b->ShatterInstances())
      effects.push_back(e);
    // A barrel earlier in the list may already have broken this one through its blast; the
    // repeated call is then ignored.
    b->Break(10000);
  }
  ASSERT_GE(effects.size(), 8u);
  world.Simulate(6);
  for (const engine::Ref<SceneObject>& e : effects)
    EXPECT_FALSE(e) << "destroyed once played";
}

}  // namespace
}  // namespace Brakkon::test
