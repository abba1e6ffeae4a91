// The review prompt's counting, the reminder schedule and the link buttons' addresses.
#include "services/phone_controllers.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/storage/data_folder.h"
#include "engine/storage/settings_store.h"
#include "engine/testing/event_log_capture.h"
#include "engine/testing/test_world.h"
#include "platform/phone/phone_services.h"
#include "ui/menu_controller.h"

namespace Brakkon {
namespace {

namespace fs = std::filesystem;

// Each test gets a temporary folder of its own, because the data path and the default settings
// store are shared by the whole process and counts would otherwise carry over between tests.
class PhoneControllersTest : public ::testing::Test {
 protected:
  PhoneControllersTest() {
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer and the
    // final name is read back from the same string.
    std::string pattern = (fs::temp_directory_path() / "brakkon-phone-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    engine::DataFolder::SetPath(folder);
    // The path is set first, so the default store that comes next works on this test's folder and
    // begins with no counts.
    engine::SettingsStore::ResetDefault();
  }
  ~PhoneControllersTest() override {
    engine::SettingsStore::ResetDefault();
    engine::DataFolder::ResetPath();
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing, which a destructor must
    // not do.
    fs::remove_all(folder, ec);
  }
  fs::path folder;
  engine::testing::TestWorld world{1.0 / 60};
};

// Requesting and launching have separate switches and counters, so a test can fail either stage
// and see whether the other was reached.
struct FakeReview final : platform::ReviewService {
  bool requestWorks = true, launchWorks = true;
  int requests = 0, launches = 0;
  bool RequestReviewFlow() override {
    ++requests;
    return requestWorks;
  }
  bool LaunchReviewFlow() override {
    ++launches;
    return launchWorks;
  }
};

// Four raises of the scene event drive the controller. Entry 1 only counts, entry 2 asks and fails
// to launch, entry 3 asks and completes, and entry 4 only counts, giving 2 requests against 4
// loads.
TEST_F(PhoneControllersTest, AReviewIsAskedFromTheSecondEntryUntilOneCompletes) {
  FakeReview review;
  review.launchWorks = false;
  auto* rating = world->CreateObject("Rating")->AddComponent<RatingController>();
  rating->service = &review;
  engine::testing::EventLogCapture events;

  MenuController::onSceneChangedE.Raise();  // first entry: counted only
  EXPECT_EQ(engine::SettingsStore::Default().GetInt("TimesLoaded"), 1);
  EXPECT_EQ(review.requests, 0);

  MenuController::onSceneChangedE.Raise();  // second: asked, but the flow fails
  EXPECT_EQ(review.launches, 1);
  EXPECT_FALSE(rating->reviewRequestSuccessful);
  // A failed launch must leave this at 0, since a 1 here is what stops later entries from asking.
  EXPECT_EQ(engine::SettingsStore::Default().GetInt("ReviewLeft"), 0);

  review.launchWorks = true;
  MenuController::onSceneChangedE.Raise();  // third: asked again, completes
  EXPECT_EQ(engine::SettingsStore::Default().GetInt("ReviewLeft"), 1);

  MenuController::onSceneChangedE.Raise();  // never again, though still counted
  EXPECT_EQ(review.requests, 2);
  EXPECT_EQ(engine::SettingsStore::Default().GetInt("TimesLoaded"), 4);
  // The event follows requests, not completed reviews, so the failed attempt on the second entry
  // is included.
  EXPECT_EQ(events.Count("review_requested"), 2);
  // Both counters are on disk for the next run.
  engine::SettingsStore again(folder / "settings.json");
  EXPECT_EQ(again.GetInt("TimesLoaded"), 4);
  EXPECT_EQ(again.GetInt("ReviewLeft"), 1);
}

TEST_F(PhoneControllersTest, AFailedFlowRequestDoesNotLaunch) {
  FakeReview review;
  review.requestWorks = false;
  auto* rating = world->CreateObject("Rating")->AddComponent<RatingController>();
  rating->service = &review;
  // With the threshold at 1 the first direct call already asks, so no earlier entries have to be
  // raised.
  rating->amountOfTimesToOpenAppBeforeReviewRequest = 1;
  rating->RequestRating();
  EXPECT_EQ(review.requests, 1);
  EXPECT_EQ(review.launches, 0);
  EXPECT_EQ(engine::SettingsStore::Default().GetInt("ReviewLeft"), 0);
}

// The list keeps the order of calls, while the map keeps what would still be pending. Sending
// under an id already in the map replaces its time.
struct FakeNotifications final : platform::NotificationService {
  std::vector<std::string> calls;
  std::map<int32_t, int64_t> scheduled;
  void CancelAll() override {
    calls.push_back("cancel");
    scheduled.clear();
  }
  void RegisterChannel(std::string_view id, std::string_view, std::string_view,
                       int importance) override {
    calls.push_back("channel " + std::string(id) + " " + std::to_string(importance));
  }
  void Send(int32_t id, std::string_view, std::string_view, std::string_view,
            int64_t fireTime) override {
    calls.push_back("send " + std::to_string(id));
    scheduled[id] = fireTime;
  }
};

// Start clears old reminders before it registers the channel, and each pause schedules both
// reminders counted from that moment.
TEST_F(PhoneControllersTest, TwoRemindersAWeekAndAMonthAheadUnderFixedIds) {
  FakeNotifications notifications;
  notifications.scheduled[12345] = 1;  // left by an earlier run
  auto* controller =
      world->CreateObject("Notifications")->AddComponent<MobileNotificationsController>();
  controller->service = &notifications;
  controller->Start();
  // This has to stop the test on failure, because the next lines index the first two calls.
  ASSERT_GE(notifications.calls.size(), 2u);
  EXPECT_EQ(notifications.calls[0], "cancel");
  EXPECT_EQ(notifications.calls[1], "channel reminders 3");
  EXPECT_FALSE(notifications.scheduled.count(12345));

  constexpr int64_t kNow = 1'800'000'000;
  controller->OnApplicationPause(kNow);
  // The second pause, 60 seconds later, reuses ids 700 and 3000, so both times move on by 60 and
  // no duplicates stay. Comparing the whole map also rules out a third reminder.
  controller->OnApplicationPause(kNow + 60);
  const int64_t day = MobileNotificationsController::kDaySeconds;
  EXPECT_EQ(notifications.scheduled,
            (std::map<int32_t, int64_t>{{700, kNow + 60 + 7 * day}, {3000, kNow + 60 + 30 * day}}));
}

// The fake applies the real address check before recording, so a refused address never reaches the
// list.
struct FakeOpener final : platform::UrlOpener {
  std::vector<std::string> opened;
  engine::Status Open(std::string_view address) override {
    if (!platform::IsWebAddress(address)) return engine::Fail("refused");
    opened.emplace_back(address);
    return {};
  }
};

// Of three presses only the first opens anything. The second has a file address, which the opener
// refuses, and the third carries the number 5, which must be ignored rather than matched to a
// link.
TEST_F(PhoneControllersTest, LinkButtonsOpenTheirAddressAndNothingElse) {
  FakeOpener opener;
  auto* links = world->CreateObject("Links")->AddComponent<ExternalLinksController>();
  links->opener = &opener;
  links->_privacyUrl = "https://example.org/privacy";
  links->_discordUrl = "file:///etc/passwd";
  engine::testing::EventLogCapture events;
  UIButtonExternal::onButtonPressedE.Raise(ExternalLink::Privacy);
  UIButtonExternal::onButtonPressedE.Raise(ExternalLink::Discord);
  UIButtonExternal::onButtonPressedE.Raise(static_cast<ExternalLink>(5));
  EXPECT_EQ(opener.opened, std::vector<std::string>{"https://example.org/privacy"});
  // The event is logged for a successful opening only, so the refused and the ignored press add
  // nothing.
  EXPECT_EQ(events.Count("link_opened"), 1);
}

TEST(WebAddressTest, OnlyHttpAndHttpsAddressesPass) {
  // The upper-case entry shows that the scheme is compared without regard to case.
  for (const char* ok : {"https://example.org", "http://example.org/a?b=c&d", "HTTPS://x.y"})
    EXPECT_TRUE(platform::IsWebAddress(ok)) << ok;
  // The refused addresses cover a missing host, other schemes, a space or newline inside, a hyphen
  // before the scheme or the host, and backslashes in place of slashes.
  for (const char* bad : {"", "https://", "file:///etc/passwd", "javascript:alert(1)",
                          "https://a b", "https://x\n--help", "-https://x", "ftp://example.org",
                          "https:///path", "http://-x", "mailto:a@b.c", "https:\\\\x"})
    EXPECT_FALSE(platform::IsWebAddress(bad)) << bad;
}

}  // namespace
}  // namespace Brakkon
