// The pool that serves Bullet's allocations: a freed block goes back to its class and is
// handed out again, every block is aligned as Bullet asks, large requests and foreign blocks
// go to the system heap, the counts are honest, and what it holds levels off when the same
// work is done again and again (a world made and dropped, as rooms are).

#include <gtest/gtest.h>

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "engine/physics/bullet_allocations.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/size_class_pool.h"

namespace engine::physics {
namespace {

TEST(SizeClassPool, RequestsGetTheSmallestClassThatHoldsThem) {
  struct Case {
    size_t request, classSize;
  };
  const Case cases[] = {
      {0, 16},
      {1, 16},
      {16, 16},
      {17, 32},
      {255, 256},
      {256, 256},
      {257, 320},
      {320, 320},
      {321, 384},
      {448, 448},
      {449, 512},
      {512, 512},
      {513, 640},
      {1000, 1024},
      {65536, 65536},
      {65537, 81920},
      {1u << 18, 1u << 18},
      {(1u << 18) + 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SizeClassPool::ClassSizeFor(c.request), c.classSize) << c.request;
}

TEST(SizeClassPool, EveryClassHoldsItsRequestAlignedWithLittleWaste) {
  for (size_t size = 1; size <= SizeClassPool::kLargestClass; size += 1 + size / 64) {
    const size_t got = SizeClassPool::ClassSizeFor(size);
    ASSERT_GE(got, size);
    ASSERT_EQ(got % SizeClassPool::kAlignment, 0u) << size;
    ASSERT_LE(got - size, std::max<size_t>(15, got / 5)) << size;
  }
}

TEST(SizeClassPool, AFreedBlockIsHandedOutAgainToItsClassOnly) {
  auto pool = std::make_unique<SizeClassPool>();
  void* first = pool->Allocate(100);
  pool->Free(first);
  void* sameClass = pool->Allocate(97);  // 97 and 100 share the 112-byte class
  EXPECT_EQ(sameClass, first);
  void* otherClass = pool->Allocate(200);
  EXPECT_NE(otherClass, first);
  // Last in, first out: the most recently freed block comes back first.
  void* second = pool->Allocate(100);
  pool->Free(second);
  pool->Free(sameClass);
  EXPECT_EQ(pool->Allocate(100), sameClass);
  EXPECT_EQ(pool->Allocate(100), second);
}

TEST(SizeClassPool, EveryClassesBlocksAreAligned) {
  auto pool = std::make_unique<SizeClassPool>();
  std::vector<void*> blocks;
  for (size_t size = 16; size != 0; size = SizeClassPool::ClassSizeFor(size + 1)) {
    for (int i = 0; i < 3; ++i) {  // the second and third blocks are carved past the first
      void* block = pool->Allocate(size);
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % SizeClassPool::kAlignment, 0u) << size;
      EXPECT_TRUE(pool->Owns(block));
      std::memset(block, 0xab, size);  // the whole class size is usable
      blocks.push_back(block);
    }
  }
  for (void* block : blocks)
    pool->Free(block);
  EXPECT_EQ(pool->Stats().blocksInUse, 0u);
}

TEST(SizeClassPool, AlignmentsBulletAsksForHoldForEveryClass) {
  UseBulletPool();
  const size_t before = BulletAllocationCount();
  int made = 0;
  for (int alignment : {4, 8, 16, 32, 64, 128}) {
    for (size_t size = 1; size <= SizeClassPool::kLargestClass; size = size * 2 + 7) {
      void* block = btAlignedAlloc(size, alignment);
      ASSERT_NE(block, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % static_cast<uintptr_t>(alignment), 0u)
          << size << " at " << alignment;
      std::memset(block, 0xcd, size);
      btAlignedFree(block);
      ++made;
    }
  }
  EXPECT_EQ(BulletAllocationCount() - before, static_cast<size_t>(made));
}

TEST(SizeClassPool, LargeRequestsGoToTheSystemHeapAndAreCounted) {
  auto pool = std::make_unique<SizeClassPool>();
  const size_t large = SizeClassPool::kLargestClass + 1;
  void* block = pool->Allocate(large);
  ASSERT_NE(block, nullptr);
  std::memset(block, 0, large);
  EXPECT_FALSE(pool->Owns(block));
  SizeClassPoolStats stats = pool->Stats();
  EXPECT_EQ(stats.calls, 1u);
  EXPECT_EQ(stats.heapBlocks, 1u);
  EXPECT_EQ(stats.largeRequests, 1u);
  EXPECT_EQ(stats.slabs, 0u);
  pool->Free(block);  // back to the system heap: the address sanitizer reports a leak if not
  void* again = pool->Allocate(large);
  EXPECT_EQ(pool->Stats().heapBlocks, 2u) << "large blocks are not kept";
  pool->Free(again);
}

TEST(SizeClassPool, ABlockThatIsNotItsOwnIsFreedWithFree) {
  auto pool = std::make_unique<SizeClassPool>();
  void* ours = pool->Allocate(64);  // so that the pool has a slab to tell foreign blocks from
  void* foreign = std::malloc(64);
  EXPECT_FALSE(pool->Owns(foreign));
  pool->Free(foreign);  // free(): a double free or leak if it were kept
  EXPECT_EQ(pool->Stats().blocksInUse, 1u);
  pool->Free(ours);
  pool->Free(nullptr);
  EXPECT_EQ(pool->Stats().blocksInUse, 0u);
}

TEST(SizeClassPool, CountsCallsApartFromTheBlocksTakenFromTheHeap) {
  auto pool = std::make_unique<SizeClassPool>();
  std::vector<void*> blocks;
  for (int i = 0; i < 100; ++i)
    blocks.push_back(pool->Allocate(48));
  SizeClassPoolStats stats = pool->Stats();
  EXPECT_EQ(stats.calls, 100u);
  EXPECT_EQ(stats.heapBlocks, 1u) << "one slab holds them all";
  EXPECT_EQ(stats.slabBytes, SizeClassPool::kSlabBytes / 48 * 48);
  EXPECT_EQ(stats.blocksInUse, 100u);
  EXPECT_EQ(stats.bytesInUse, 100u * 48);
  for (void* block : blocks)
    pool->Free(block);
  blocks.clear();
  // Warm: the same work again takes nothing more from the heap.
  for (int round = 0; round < 10; ++round) {
    for (int i = 0; i < 100; ++i)
      blocks.push_back(pool->Allocate(40 + static_cast<size_t>(i % 9)));
    for (void* block : blocks)
      pool->Free(block);
    blocks.clear();
  }
  stats = pool->Stats();
  EXPECT_EQ(stats.calls, 1100u);
  EXPECT_EQ(stats.heapBlocks, 1u);
  EXPECT_EQ(stats.bytesInUse, 0u);
}

TEST(SizeClassPool, AClassPastItsSlabTakesAnotherAndKeepsBoth) {
  auto pool = std::make_unique<SizeClassPool>();
  const size_t size = 4096;
  const size_t perSlab = SizeClassPool::kSlabBytes / size;
  std::vector<void*> blocks;
  for (size_t i = 0; i < perSlab + 1; ++i)
    blocks.push_back(pool->Allocate(size));
  EXPECT_EQ(pool->Stats().slabs, 2u);
  for (void* block : blocks)
    EXPECT_TRUE(pool->Owns(block));
  std::sort(blocks.begin(), blocks.end());
  EXPECT_EQ(std::adjacent_find(blocks.begin(), blocks.end()), blocks.end()) << "handed out twice";
  for (void* block : blocks)
    pool->Free(block);
  for (size_t i = 0; i < perSlab + 1; ++i)
    pool->Allocate(size);
  EXPECT_EQ(pool->Stats().slabs, 2u) << "the freed blocks of both slabs are used again";
}

TEST(SizeClassPool, ThreadsAllocatingAtOnceNeverShareABlock) {
  auto pool = std::make_unique<SizeClassPool>();
  constexpr int kThreads = 4;
  std::vector<std::thread> threads;
  std::vector<int> damaged(kThreads, 0);
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::mt19937 random(static_cast<unsigned>(t));
      std::vector<std::pair<unsigned char*, size_t>> live;
      for (int i = 0; i < 20000; ++i) {
        if (live.size() < 64 && (live.empty() || random() % 3 != 0)) {
          const size_t size = 1 + random() % 2000;
          auto* block = static_cast<unsigned char*>(pool->Allocate(size));
          std::memset(block, t + 1, size);
          live.emplace_back(block, size);
        } else {
          const size_t at = random() % live.size();
          auto [block, size] = live[at];
          damaged[t] += std::count(block, block + size, static_cast<unsigned char>(t + 1)) !=
                        static_cast<std::ptrdiff_t>(size);
          pool->Free(block);
          live[at] = live.back();
          live.pop_back();
        }
      }
      for (auto [block, size] : live)
        pool->Free(block);
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  for (int t = 0; t < kThreads; ++t)
    EXPECT_EQ(damaged[t], 0) << "thread " << t << " found its blocks written by another";
  EXPECT_EQ(pool->Stats().blocksInUse, 0u);
}

// A world of falling boxes made, stepped and dropped, over and over: what the pool holds stops
// growing after the first rounds, and later rounds take from the heap only Bullet's own large
// pools (the dispatcher's, made with each world and freed with it).
TEST(BulletPool, AWorldMadeAndDroppedAgainAndAgainLevelsOff) {
  UseBulletPool();
  const auto round = [](int bodies) {
    PhysicsWorld world;
    ColliderDesc floor;
    floor.shape.size = {40, 1, 40};
    floor.position = {0, -0.5f, 0};
    (void)world.CreateCollider(floor);
    for (int i = 0; i < bodies; ++i) {
      BodyDesc body;
      body.position = {static_cast<float>(i % 10) - 5.0f, 1.0f + static_cast<float>(i / 10), 0};
      const BodyHandle handle = world.CreateBody(body);
      ColliderDesc box;
      box.shape.size = {0.8f, 0.8f, 0.8f};
      box.body = handle;
      (void)world.CreateCollider(box);
    }
    for (int step = 0; step < 60; ++step)
      world.Step(1.0f / 60.0f);
  };
  std::vector<size_t> held, slabs;
  for (int i = 0; i < 30; ++i) {
    round(i % 2 == 0 ? 120 : 60);  // a big room and a small one in turn
    held.push_back(BulletPoolStats().slabBytes);
    slabs.push_back(BulletPoolStats().slabs);
  }
  EXPECT_EQ(held.back(), held[3]) << "the pool kept growing: " << held[3] << " bytes after 4 "
                                  << "rounds, " << held.back() << " after 30";
  EXPECT_EQ(slabs.back(), slabs[3]);
  EXPECT_EQ(BulletPoolStats().blocksInUse, 0u) << "every world's blocks came back";
}

}  // namespace
}  // namespace engine::physics
