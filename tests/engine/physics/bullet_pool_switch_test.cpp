// Bullet objects made before the pool came in (with malloc, Bullet's default) are freed with
// free once it is in, and those made after come from the pool. Its own program, so that
// nothing has brought the pool in before the test starts.

#include <gtest/gtest.h>

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <LinearMath/btAlignedAllocator.h>

#include <cstring>
#include <memory>

#include "engine/physics/bullet_allocations.h"

namespace engine::physics {
namespace {

TEST(BulletPoolSwitch, BlocksFromBeforeThePoolAreFreedWithFreeAfterIt) {
  ASSERT_FALSE(BulletPoolInUse()) << "run this test in a program of its own";
  void* early = btAlignedAlloc(100, 16);
  std::memset(early, 1, 100);
  auto earlyShape = std::make_unique<btBoxShape>(btVector3(1, 1, 1));
  auto earlyObject = std::make_unique<btCollisionObject>();
  earlyObject->setCollisionShape(earlyShape.get());

  UseBulletPool();
  ASSERT_TRUE(BulletPoolInUse());
  auto lateShape = std::make_unique<btBoxShape>(btVector3(1, 1, 1));
  void* late = btAlignedAlloc(100, 16);
  const SizeClassPoolStats withLate = BulletPoolStats();
  EXPECT_EQ(withLate.calls, 2u);
  EXPECT_EQ(withLate.blocksInUse, 2u);

  // free() of a pointer it never gave out stops the program (and the address sanitizer
  // names it); the pool handing a malloc block out again would show as a block in use.
  btAlignedFree(early);
  earlyObject.reset();
  earlyShape.reset();
  EXPECT_EQ(BulletPoolStats().blocksInUse, 2u) << "blocks from before are not the pool's";
  btAlignedFree(late);
  lateShape.reset();
  EXPECT_EQ(BulletPoolStats().blocksInUse, 0u);
  UseBulletPool();  // again: nothing changes
  EXPECT_EQ(BulletPoolStats().calls, 2u);
}

}  // namespace
}  // namespace engine::physics
