/*
 * Exercises pools that hand out items, take them back and make a new one when none is available.
 * Plain pools come first, with numbered counters as items, followed by pools that switch scene
 * objects on and off, and then pools that copy a template. An item stays in GetAll while it is
 * out, whereas GetAvailable holds only what can be handed out next. Get returns a result that
 * carries either the item or an error. Scene tests share one world per test, and they step it
 * after destroying objects before they use the pool again.
 */
#include "services/pool.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/assert.h"
#include "engine/core/result.h"
#include "engine/testing/test_world.h"
#include "services/auto_component_template_pool.h"
#include "services/auto_scene_object_template_pool.h"
#include "services/component_pool.h"
#include "services/scene_object_pool.h"

namespace Brakkon::test {

using engine::Ref;
using engine::SceneObject;
using engine::testing::TestWorld;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The value is a declared field, which copies of a template are expected to carry. The enable
// counter is not declared and shows how often the object was switched on.
class Marker : public engine::Component {
  BRAKKON_COMPONENT(Marker)

 public:
  int value = 0;
  int enables = 0;
  void OnEnable() override { ++enables; }
  template <class F>
  static void DeclareFields(F& f) {
    f("value", &Marker::value);
  }
};

namespace {

// Items are shared counters so a test can see which one it got back.
using Item = std::shared_ptr<int>;

// Items are numbered from 0 in the order they are made. The factory captures this object's
// address, so it must outlive the pools that use it.
struct CountingFactory {
  int made = 0;
  Pool<Item>::Factory Make() {
    return [this] { return std::make_shared<int>(made++); };
  }
};

// ---- Pool<T> ----

TEST(PoolTest, EmptyFactoryIsAProgrammingError) {
  // The outcome depends on the build: with assertions on the constructor stops the process,
  // otherwise the pool exists but cannot supply anything.
  if (!BRAKKON_ASSERTS_ON) {
    // A release build carries on with empty items rather than stopping the game.
    SceneObjectPool p(SceneObjectPool::Factory{}, 2);
    // The pool was asked for two items, but neither refers to an object, so Get reports an error
    // instead of handing out an empty reference.
    engine::Result<Ref<SceneObject>> got = p.Get();
    EXPECT_FALSE(got);
    EXPECT_EQ(got.error, "Failed to grow pool");
    return;
  }
  // Death tests run the statement in a child process, so the test itself carries on to the second
  // one.
  EXPECT_DEATH({ Pool<int> p(Pool<int>::Factory{}); }, "factory must not be empty");
  EXPECT_DEATH({ SceneObjectPool p(SceneObjectPool::Factory{}, 2); }, "factory must not be empty");
}

TEST(PoolTest, GetOnAnEmptyPoolMakesExactlyOneItem) {
  CountingFactory f;
  Pool<Item> pool(f.Make());
  EXPECT_TRUE(pool.GetAll().empty());
  Item a = pool.Get().value;
  EXPECT_EQ(f.made, 1);
  EXPECT_EQ(pool.GetAll().size(), 1u);
  // The new item goes straight to the caller, so the pool knows it without listing it as
  // available.
  EXPECT_TRUE(pool.GetAvailable().empty());
  EXPECT_TRUE(pool.Contains(a));
}

TEST(PoolTest, InitialCapacityMakesItemsUpFront) {
  CountingFactory f;
  Pool<Item> pool(f.Make(), 4);
  EXPECT_EQ(f.made, 4);
  EXPECT_EQ(pool.GetAvailable().size(), 4u);
  (void)pool.Get();
  EXPECT_EQ(f.made, 4) << "an available item is reused, not made";
  // A negative capacity counts as zero and makes nothing.
  Pool<Item> none(f.Make(), -3);
  EXPECT_TRUE(none.GetAll().empty());
}

// If the second Return listed the item again, two later Gets would hand the same item to two
// users.
TEST(PoolTest, ReturningTwiceLeavesTheItemAvailableOnce) {
  CountingFactory f;
  Pool<Item> pool(f.Make());
  Item a = pool.Get().value;
  pool.Return(a);
  pool.Return(a);
  EXPECT_EQ(pool.GetAvailable().size(), 1u);
  EXPECT_EQ(pool.Get().value, a);
  Item b = pool.Get().value;
  EXPECT_NE(b, a) << "the second Get makes a new one";
  EXPECT_EQ(f.made, 2);
}

TEST(PoolTest, ForeignItemsAreIgnored) {
  CountingFactory f;
  Pool<Item> pool(f.Make(), 1);
  pool.Return(std::make_shared<int>(99));
  EXPECT_EQ(pool.GetAvailable().size(), 1u);
  // The pool does hold a counter with value 0, but shared pointers compare by address, so an equal
  // number in another allocation is not a member.
  EXPECT_FALSE(pool.Contains(std::make_shared<int>(0)));
}

// Returned items go on the end and are taken from the end. After returning item 0 and then item 1,
// the next Get gives 1 and the one after gives 0.
TEST(PoolTest, ItemsComeBackLastInFirstOut) {
  CountingFactory f;
  Pool<Item> pool(f.Make());
  Item a = pool.Get().value;
  Item b = pool.Get().value;
  pool.Return(a);
  pool.Return(b);
  EXPECT_EQ(pool.Get().value, b);
  EXPECT_EQ(pool.Get().value, a);
}

TEST(PoolTest, NoUpperBound) {
  CountingFactory f;
  Pool<Item> pool(f.Make(), 2);
  std::vector<Item> out;
  // The first two Gets use the items made up front and the other 98 each make one.
  for (int i = 0; i < 100; ++i)
    out.push_back(pool.Get().value);
  EXPECT_EQ(pool.GetAll().size(), 100u);
  for (const Item& i : out)
    pool.Return(i);
  EXPECT_EQ(pool.GetAvailable().size(), 100u) << "never shrinks";
}

// The stored reset runs on a plain Get, and an action passed to Get replaces it for that call. Of
// the three Gets only the first therefore writes to the log.
TEST(PoolTest, ResetActions) {
  std::vector<std::string> log;
  Pool<int> pool([] { return 7; }, [&](int& v) { log.push_back("reset " + std::to_string(v)); }, 0);
  EXPECT_EQ(pool.Get().value, 7);
  int seen = 0;
  // The action receives the item by reference before Get returns it, so it sees the 7 from the
  // factory and the caller receives 8.
  EXPECT_EQ(pool.Get([&](int& v) {
                  seen = v;
                  v = 8;
                })
                .value,
            8);
  EXPECT_EQ(seen, 7);
  (void)pool.Get(Pool<int>::Action{});  // an empty override applies nothing
  EXPECT_THAT(log, ElementsAre("reset 7"));
}

TEST(PoolTest, ReturnAllGivesBackWhatIsOutInCreationOrder) {
  CountingFactory f;
  Pool<Item> pool(f.Make(), 3);
  Item c = pool.Get().value;  // items are taken from the end: 2, 1, 0
  Item b = pool.Get().value;
  Item a = pool.Get().value;
  pool.Return(b);
  std::vector<int> preReturned;
  pool.ReturnAll([&](Item& i) { preReturned.push_back(*i); });
  // Item 1 was already back, so the callback sees only 0 and 2, in the order they were made rather
  // than the order they were taken.
  EXPECT_THAT(preReturned, ElementsAre(0, 2));
  EXPECT_EQ(pool.GetAvailable().size(), 3u);
  EXPECT_EQ(pool.Get().value, c) << "returned last";
  pool.ReturnAll();
  EXPECT_EQ(pool.GetAvailable().size(), 3u);
}

// A pool whose AddNewElement makes nothing.
class StuckPool : public Pool<int> {
 public:
  StuckPool() : Pool<int>([] { return 1; }) {}

 protected:
  // Growth adds no item and reports 0, so Get must check for this instead of taking from an empty
  // list.
  int AddNewElement() override { return 0; }
};

TEST(PoolTest, PoolThatCannotGrowFailsClearly) {
  StuckPool pool;
  engine::Result<int> got = pool.Get();
  EXPECT_FALSE(got);
  EXPECT_EQ(got.error, "Failed to grow pool");
  EXPECT_TRUE(pool.GetAvailable().empty());
}

TEST(PoolTest, DummyFactoryMakesEmptyItems) {
  // The dummy factory gives a default value of the item type, which is null for a pointer and 0
  // for an integer.
  EXPECT_EQ(Pool<Item>::DummyFactory()(), nullptr);
  EXPECT_EQ(Pool<int>::DummyFactory()(), 0);
}

// ---- Component and scene-object pools ----

class ScenePoolTest : public ::testing::Test {
 protected:
  // Each call spawns a new object with its own marker. The world is a fixture member, so it
  // outlives the pools declared inside the tests.
  ComponentPool<Marker>::Factory MarkerFactory() {
    return [this] { return Ref<Marker>(world.Spawn("item")->AddComponent<Marker>()); };
  }
  TestWorld world;
};

TEST_F(ScenePoolTest, ComponentPoolSwitchesObjectsOnAndOff) {
  ComponentPool<Marker> pool(MarkerFactory(), 2);
  for (const Ref<Marker>& m : pool.GetAll())
    EXPECT_FALSE(m->GetSceneObject().IsActiveSelf());
  Ref<Marker> a = pool.Get().value;
  EXPECT_TRUE(a->GetSceneObject().IsActiveSelf());
  // The count is taken while the object is on, so the check below shows that neither the return
  // nor the repeated return enabled it again.
  const int enables = a->enables;
  pool.Return(a);
  EXPECT_FALSE(a->GetSceneObject().IsActiveSelf());
  pool.Return(a);
  EXPECT_EQ(a->enables, enables);
  EXPECT_EQ(pool.Get().value, a);
}

TEST_F(ScenePoolTest, ResetRunsBeforeTheObjectIsActivated) {
  // Starting from true makes the test fail if the reset never runs, as well as if it runs too
  // late.
  bool activeDuringReset = true;
  ComponentPool<Marker> pool(
      MarkerFactory(),
      [&](Ref<Marker>& m) { activeDuringReset = m->GetSceneObject().IsActiveSelf(); }, 1);
  (void)pool.Get();
  EXPECT_FALSE(activeDuringReset);
}

TEST_F(ScenePoolTest, SceneObjectPoolSwitchesObjectsOnAndOff) {
  SceneObjectPool pool([this] { return Ref<SceneObject>(world.Spawn("obj")); }, 1);
  Ref<SceneObject> o = pool.GetAll().front();
  EXPECT_FALSE(o->IsActiveSelf());
  EXPECT_EQ(pool.Get().value, o);
  EXPECT_TRUE(o->IsActiveSelf());
  pool.ReturnAll();
  EXPECT_FALSE(o->IsActiveSelf());
}

// One destroyed item is out and the other is waiting, so both ways back to a caller are covered.
// Get must discard the waiting one and make a replacement.
TEST_F(ScenePoolTest, ItemDestroyedElsewhereIsNotHandedOut) {
  ComponentPool<Marker> pool(MarkerFactory(), 2);
  Ref<Marker> out = pool.Get().value;
  Ref<Marker> waiting = pool.GetAvailable().back();
  world->Destroy(waiting->GetSceneObject());
  world->Destroy(out->GetSceneObject());
  world.Step();
  pool.ReturnAll();  // the destroyed item that was out is skipped
  pool.Return(out);
  Ref<Marker> next = pool.Get().value;
  ASSERT_TRUE(next) << "a fresh item, not the destroyed one";
  EXPECT_TRUE(next->GetSceneObject().IsActiveSelf());
  // Both destroyed items have left the list too, so only the replacement is counted.
  EXPECT_EQ(pool.GetAll().size(), 1u);
}

// ---- Self-filling pools ----

TEST_F(ScenePoolTest, ComponentTemplatePoolFillsItselfWithCopies) {
  SceneObject* t = world->CreateTemplate("Spark");
  t->AddComponent<Marker>()->value = 5;
  std::vector<std::string> initialised;
  SceneObject* holder = world.Spawn("holder");
  // The first action runs once for each copy as it is made, here three times during construction,
  // and can place the copy under a parent. The empty action after it means no reset on Get.
  AutoComponentTemplatePool<Marker> pool(
      t->GetComponent<Marker>(),
      [&](Ref<Marker>& m) {
        initialised.push_back(m->GetSceneObject().GetName());
        m->GetTransform().SetParent(&holder->GetTransform(), false);
      },
      Pool<Ref<Marker>>::Action{}, 3);
  EXPECT_EQ(initialised.size(), 3u);
  EXPECT_EQ(holder->GetTransform().GetChildCount(), 3);
  for (const Ref<Marker>& m : pool.GetAll()) {
    // The template itself is never one of the pooled items, and its copies are ordinary objects
    // that start switched off.
    EXPECT_NE(m.Get(), t->GetComponent<Marker>());
    EXPECT_EQ(m->value, 5);
    EXPECT_FALSE(m->GetSceneObject().IsActiveSelf());
    EXPECT_FALSE(m->GetSceneObject().IsTemplate());
  }
  EXPECT_TRUE(pool.Get().value->GetSceneObject().IsActiveSelf());
  EXPECT_EQ(pool.GetTemplate().Get(), t->GetComponent<Marker>());
}

// Without a capacity nothing is copied, so neither action runs until the single Get on the third
// pool, which makes one copy and resets it once.
TEST_F(ScenePoolTest, ComponentTemplatePoolConstructors) {
  SceneObject* t = world->CreateTemplate("Spark");
  Ref<Marker> tmpl = t->AddComponent<Marker>();
  int initialised = 0, resets = 0;
  auto init = [&](Ref<Marker>&) { ++initialised; };
  auto reset = [&](Ref<Marker>&) { ++resets; };
  AutoComponentTemplatePool<Marker> a(tmpl);
  AutoComponentTemplatePool<Marker> b(tmpl, init);
  AutoComponentTemplatePool<Marker> c(tmpl, init, reset);
  AutoComponentTemplatePool<Marker> d(tmpl, 2);
  EXPECT_TRUE(a.GetAll().empty() && b.GetAll().empty() && c.GetAll().empty());
  EXPECT_EQ(d.GetAll().size(), 2u);
  (void)c.Get();
  EXPECT_EQ(initialised, 1);
  EXPECT_EQ(resets, 1);
}

// The pool copies its template only when it grows, so losing the template before the first Get
// makes that growth fail. The failed attempt must not leave an empty entry behind.
TEST_F(ScenePoolTest, TemplatePoolWithoutItsTemplateFailsToGrow) {
  SceneObject* t = world->CreateTemplate("Gone");
  AutoComponentTemplatePool<Marker> pool(t->AddComponent<Marker>());
  world->Destroy(*t);
  world.Step();
  engine::Result<Ref<Marker>> got = pool.Get();
  EXPECT_FALSE(got);
  EXPECT_EQ(got.error, "Failed to grow pool");
  EXPECT_TRUE(pool.GetAll().empty());
}

TEST_F(ScenePoolTest, SceneObjectTemplatePoolFillsItselfWithCopies) {
  SceneObject* t = world->CreateTemplate("Crate");
  world->CreateObject("Lid", t);
  int initialised = 0;
  AutoSceneObjectTemplatePool pool(
      t, [&](Ref<SceneObject>&) { ++initialised; }, SceneObjectPool::Action{}, 2);
  EXPECT_EQ(initialised, 2);
  Ref<SceneObject> o = pool.Get().value;
  EXPECT_TRUE(o->IsActiveSelf());
  EXPECT_NE(o->Find("Lid"), nullptr) << "the whole tree is copied";
  EXPECT_EQ(pool.GetTemplate().Get(), t);
  AutoSceneObjectTemplatePool single(t);
  AutoSceneObjectTemplatePool sized(t, 3);
  EXPECT_EQ(sized.GetAvailable().size(), 3u);
  AutoSceneObjectTemplatePool withInit(t, [&](Ref<SceneObject>&) { ++initialised; });
  (void)withInit.Get();
  // Two copies were initialised up front by the first pool and one by the last pool's Get. The two
  // pools in between have no such action.
  EXPECT_EQ(initialised, 3);
}

}  // namespace
}  // namespace Brakkon::test
