// scratch measurement
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "destruction/breakable.h"
#include "engine/core/engine.h"
#include "engine/core/event_log.h"
#include "engine/core/scene_object.h"
#include "engine/testing/allocation_counter.h"
#include "engine/testing/bullet_allocation_counter.h"
#include "tests/destruction/breakable/furnished_room_fixture.h"

namespace Brakkon::test {
namespace {

class WarmBreakTest : public FurnishedRoomTest {};

TEST_F(WarmBreakTest, Measure) {
  world.Step(60);
  engine::EventLog::Close();
  std::vector<Breakable*> all;
  room->GetComponentsInChildren(all, true);
  for (Breakable* b : all) {
    if (b->_window || !b->_brokenVersion.Get() || b->broken) continue;
    world.Step(2);
    engine::testing::AllocationCounter news;
    engine::testing::BulletAllocationCounter bullet;
    b->_breakforce = 0;
    b->Break();
    const size_t inBreak = news.Count(), bulletInBreak = bullet.Count();
    world.Step();
    std::printf("%-28s break: new %zu bullet %zu; +frame: new %zu bullet %zu\n",
                b->GetSceneObject().GetName().c_str(), inBreak, bulletInBreak, news.Count(),
                bullet.Count());
  }
}

}  // namespace
}  // namespace Brakkon::test

static const bool gInstalled = [] {
  engine::testing::InstallBulletAllocationCounter();
  return true;
}();
