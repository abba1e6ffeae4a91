#include <gtest/gtest.h>

#include "engine/core/event.h"

namespace engine {
namespace {

struct Listener {
  std::vector<int>* calls;
  int id;
  void On(int v) { calls->push_back(id * 100 + v); }
};

TEST(EventTest, ListenersRunInSubscriptionOrder) {
  Event<int> e;
  std::vector<int> calls;
  Listener a{&calls, 1}, b{&calls, 2};
  e.Subscribe(&b, &Listener::On);
  e.Subscribe(&a, &Listener::On);
  e.Subscribe([&](int v) { calls.push_back(300 + v); });
  e.Raise(5);
  EXPECT_EQ(calls, (std::vector<int>{205, 105, 305}));
}

TEST(EventTest, RaiseWithoutListenersDoesNothing) {
  Event<> e;
  EXPECT_FALSE(e.HasListeners());
  e.Raise();
  Subscription s = e.Subscribe([] {});
  EXPECT_TRUE(e.HasListeners());
  e.Unsubscribe(s);
  EXPECT_FALSE(e.HasListeners());
}

TEST(EventTest, UnsubscribingWhileRaisingIsSafe) {
  Event<int> e;
  std::vector<int> calls;
  Subscription second;
  // The first listener removes itself and the second one.
  Subscription first = e.Subscribe([&](int) {
    calls.push_back(1);
    e.Unsubscribe(first);
    e.Unsubscribe(second);
    e.Subscribe([&](int) { calls.push_back(4); });  // joins the next raise
  });
  second = e.Subscribe([&](int) { calls.push_back(2); });
  e.Subscribe([&](int) { calls.push_back(3); });
  e.Raise(0);
  EXPECT_EQ(calls, (std::vector<int>{1, 3}));
  calls.clear();
  e.Raise(0);
  EXPECT_EQ(calls, (std::vector<int>{3, 4}));
  EXPECT_EQ(e.ListenerCount(), 2u);
}

TEST(EventTest, MemberUnsubscribeRemovesOneMatchingSubscription) {
  Event<int> e;
  std::vector<int> calls;
  Listener a{&calls, 1}, b{&calls, 2};
  e.Subscribe(&a, &Listener::On);
  e.Subscribe(&b, &Listener::On);
  e.Subscribe(&a, &Listener::On);
  e.Unsubscribe(&a, &Listener::On);
  e.Raise(0);
  EXPECT_EQ(calls, (std::vector<int>{200, 100}));
  e.UnsubscribeAll(&a);
  calls.clear();
  e.Raise(0);
  EXPECT_EQ(calls, (std::vector<int>{200}));
}

// A test that fails an assertion leaves its function early: its listener must go with it.
void ListenAndLeaveEarly(Event<int>& e, bool& leftEarly) {
  int heard = 0;
  ScopedSubscription s = e.Listen([&heard](int n) { heard += n; });
  e.Raise(1);
  ASSERT_EQ(heard, 1);
  leftEarly = true;
  return;  // stands in for a failed ASSERT_: the frame holding `heard` is gone after this
}

TEST(ScopedSubscriptionTest, EndsWhenItsScopeIsLeft) {
  Event<int> e;
  bool leftEarly = false;
  ListenAndLeaveEarly(e, leftEarly);
  EXPECT_TRUE(leftEarly);
  EXPECT_FALSE(e.HasListeners());
  e.Raise(5);  // would write into a dead stack frame if the listener had stayed
}

TEST(ScopedSubscriptionTest, MovesResetsAndListensToMembers) {
  Event<int> e;
  std::vector<int> calls;
  Listener a{&calls, 1};
  ScopedSubscription outer;
  {
    ScopedSubscription inner = e.Listen(&a, &Listener::On);
    outer = std::move(inner);
    EXPECT_FALSE(inner.Active());
  }
  e.Raise(2);
  EXPECT_EQ(calls, (std::vector<int>{102}));
  outer.Reset();
  outer.Reset();
  EXPECT_FALSE(e.HasListeners());
  ScopedSubscription first = e.Listen([&calls](int) { calls.push_back(-1); });
  first = e.Listen([&calls](int) { calls.push_back(-2); });  // the first one ends here
  e.Raise(0);
  EXPECT_EQ(calls, (std::vector<int>{102, -2}));
  EXPECT_EQ(e.ListenerCount(), 1u);
}

}  // namespace
}  // namespace engine
