// A frame in which 20 explosive breakables set each other off: a row of barrels 1 m apart,
// each with a broken version of six pieces, on a floor with loose boxes around. The first
// one is broken; the chain resolves inside that call and every barrel breaks in that frame.
// The same room's quiet frame (nothing breaking) is the baseline. Printed per repeat is the
// best of several rooms; the last line is
//   chain/quiet frame ratio: R

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "destruction/breakable.h"
#include "destruction/destruction_types.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/type_info.h"
#include "engine/physics/box_collider.h"
#include "engine/physics/physics_components.h"
#include "engine/physics/rigid_body.h"
#include "engine/testing/allocation_counter.h"
#include "engine/testing/test_world.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kBarrels = 20;
constexpr int kPieces = 6;
constexpr int kLooseBoxes = 60;
constexpr int kRooms = 15;

// Non-owning pointers into the world that Build filled, so a Room must not be used after that
// world is gone. Index 0 is the barrel at x = 0, where the chain starts.
struct Room {
  std::vector<Brakkon::Breakable*> barrels;
};

// A mass of 0 leaves out the RigidBody, so the object is only a collider, as the floor needs.
// `local` is relative to `parent`, which is how the pieces end up placed around their barrel.
engine::SceneObject* Box(engine::testing::TestWorld& world, const std::string& name,
                         engine::SceneObject* parent, engine::Vec3 local, engine::Vec3 size,
                         float mass) {
  engine::SceneObject* o = world.Spawn(name, parent);
  o->GetTransform().SetLocalPosition(local);
  o->AddComponent<engine::BoxCollider>()->size = size;
  if (mass > 0) o->AddComponent<engine::RigidBody>()->mass = mass;
  return o;
}

Room Build(engine::testing::TestWorld& world) {
  Room room;
  // Centred at y = -0.5 and 1 m thick, so its top is at y = 0. Barrels (0.9 high, centre 0.45) and
  // loose boxes (0.4 high, centre 0.2) therefore start resting on it instead of falling.
  Box(world, "Floor", nullptr, {10, -0.5f, 0}, {40, 1, 10}, 0);
  for (int i = 0; i < kBarrels; ++i) {
    engine::SceneObject* barrel = Box(world, "Barrel " + std::to_string(i), nullptr,
                                      {static_cast<float>(i), 0.45f, 0}, {0.6f, 0.9f, 0.6f}, 25);
    barrel->SetLayer(Brakkon::Breakable::breakableObjectLayer);
    engine::SceneObject* broken = world.Spawn("Broken", barrel);
    broken->SetActive(false);
    for (int p = 0; p < kPieces; ++p) {
      // 1.047 rad is about 60 degrees, so six pieces close a ring; piece 3 sits at about x =
      // -0.25, opposite piece 0.
      const float a = static_cast<float>(p) * 1.047f;
      Box(world, "Piece", broken, {0.25f * std::cos(a), 0, 0.25f * std::sin(a)},
          {0.1f, 0.8f, 0.25f}, 3);
    }
    auto* b = barrel->AddComponent<Brakkon::Breakable>();
    b->_breakforce = 15;
    b->_explosive = true;
    b->_explosiveForce = 1500;
    // More than the 1 m spacing but short of the barrel after next, whose near face is 1.7 m from
    // this one's centre, so the chain has to pass from neighbour to neighbour.
    b->_explosiveRange = 1.5f;
    b->_brokenVersion = broken;
    room.barrels.push_back(b);
  }
  // Three rows of 20 beside the barrels, at z = 1, -1 and 2: box 25, for example, lands at x = 5,
  // z = -1.
  for (int i = 0; i < kLooseBoxes; ++i)
    Box(world, "Loose", nullptr,
        {static_cast<float>(i % kBarrels), 0.2f,
         i < kBarrels       ? 1.0f
         : i < 2 * kBarrels ? -1.0f
                            : 2.0f},
        {0.4f, 0.4f, 0.4f}, 1);
  return room;
}

}  // namespace

int main() {
  engine::Log::SetLevel(engine::Log::Level::Warning);
  engine::ComponentTypes::Register<engine::Transform>();
  engine::RegisterPhysicsComponents();
  Brakkon::RegisterDestructionTypes();
  std::printf(
      "breakable chain: %d explosive barrels 1 m apart (range 1.5 m, %d pieces each), "
      "%d loose boxes; best of %d rooms\n",
      kBarrels, kPieces, kLooseBoxes, kRooms);

  double bestQuiet = 1e30, bestChain = 1e30;
  size_t chainAllocations = 0;
  for (int r = 0; r < kRooms; ++r) {
    // A new world for each room, because the chain uses up its barrels.
    engine::testing::TestWorld world(0.02);
    Room room = Build(world);
    world.Step(20);  // started and settled

    auto start = Clock::now();
    world.Step();
    const double quiet = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

    // Created before the clock starts and read after it stops, so the counter's own setup stays
    // out of the time.
    engine::testing::AllocationCounter allocations;
    start = Clock::now();
    room.barrels.front()->Break(100);
    world.Step();
    const double chain = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const size_t counted = allocations.Count();

    // A chain that stopped early would give a flatteringly short time, so the run fails rather
    // than report it.
    int broken = 0;
    for (const Brakkon::Breakable* b : room.barrels)
      broken += b->broken;
    if (broken != kBarrels) {
      std::printf("only %d of %d barrels broke in the frame\n", broken, kBarrels);
      return 1;
    }
    bestQuiet = std::min(bestQuiet, quiet);
    // The allocation count belongs to the fastest chain frame; it is not the lowest count seen.
    if (chain < bestChain) {
      bestChain = chain;
      chainAllocations = counted;
    }
  }
  std::printf("quiet frame: %.3f ms\n", bestQuiet);
  std::printf("chain frame (all %d break): %.3f ms, %zu allocations\n", kBarrels, bestChain,
              chainAllocations);
  // The two bests are picked independently and may come from different rooms.
  std::printf("chain/quiet frame ratio: %.2f\n", bestChain / bestQuiet);
  return 0;
}
