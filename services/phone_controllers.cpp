/*
 * Connects game events to the phone's services: a scene change counts an entry and may lead to a
 * review request, the start or a pause schedules reminders, and a link button opens an address.
 * Two of the components listen to events between OnEnable and OnDisable, while the notifications
 * one is driven by Start and OnApplicationPause. The review's count and outcome live in the
 * settings store, so they carry over between runs.
 */
#include "services/phone_controllers.h"

#include <chrono>

#include "engine/core/event_log.h"
#include "engine/core/log.h"
#include "engine/storage/settings_store.h"
#include "platform/phone/phone_services.h"
#include "ui/menu_controller.h"

namespace Brakkon {

// ---- RatingController ----

void RatingController::OnEnable() {
  // The callback holds a bare this, so the subscription must end before the component does;
  // OnDisable ends it by assigning an empty one.
  _sceneChanged = MenuController::onSceneChangedE.Listen([this] { RequestRating(); });
}

void RatingController::OnDisable() {
  _sceneChanged = {};
}

int32_t RatingController::AmountOfTimesLoaded() {
  engine::SettingsStore& settings = engine::SettingsStore::Default();
  settings.SetInt("TimesLoaded", settings.GetInt("TimesLoaded", 0) + 1);
  (void)settings.Save();
  return settings.GetInt("TimesLoaded", 0);
}

bool RatingController::ReviewLeft() const {
  return engine::SettingsStore::Default().GetInt("ReviewLeft", 0) != 0;
}

void RatingController::SaveRequestStatus() {
  if (!reviewRequestSuccessful) return;
  engine::SettingsStore& settings = engine::SettingsStore::Default();
  settings.SetInt("ReviewLeft", 1);
  (void)settings.Save();
}

void RatingController::RequestRating() {
  const int32_t count = AmountOfTimesLoaded();
  // With the default threshold of 2, the first entry gives 1 and stops here, and the second gives
  // 2 and goes on. Counting comes first, so the total keeps rising after a review was left.
  if (count < amountOfTimesToOpenAppBeforeReviewRequest) return;
  if (ReviewLeft()) return;
  ReviewRoutine();
}

void RatingController::ReviewRoutine() {
  platform::ReviewService& review = service ? *service : platform::DesktopReviewService();
  engine::EventLog::Write("review_requested", {});
  // The flag holds the result of the latest step. A failure in either one leaves "ReviewLeft"
  // unset, so the next entry asks again.
  reviewRequestSuccessful = review.RequestReviewFlow();
  if (!reviewRequestSuccessful) return;
  reviewRequestSuccessful = review.LaunchReviewFlow();
  if (reviewRequestSuccessful) SaveRequestStatus();
}

// ---- MobileNotificationsController ----

platform::NotificationService& MobileNotificationsController::Service() {
  return service ? *service : platform::DesktopNotificationService();
}

void MobileNotificationsController::Start() {
  platform::NotificationService& notifications = Service();
  // Clearing comes before the pause call below schedules new reminders; the other order would
  // cancel those too.
  notifications.CancelAll();
  notifications.RegisterChannel(androidChannelId, androidChannelName, androidChannelDescription, 3);
  // A desktop has no pause: the game's start schedules the reminders as a pause would.
  OnApplicationPause(std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count());
}

void MobileNotificationsController::OnApplicationPause(int64_t nowSeconds) {
  platform::NotificationService& notifications = Service();
  const struct {
    int32_t id;
    int64_t days;
  } reminders[] = {{notification7DayId, 7}, {notification30DayId, 30}};
  for (const auto& r : reminders) {
    // For nowSeconds = 1000000 the reminders fall due at 1604800 and 3592000, since 7 days are
    // 604800 seconds and 30 days 2592000.
    notifications.Send(r.id, androidChannelId, notificationTitle, notificationDescription,
                       nowSeconds + r.days * kDaySeconds);
    engine::EventLog::Write("notification_scheduled", {{"id", r.id}, {"days", r.days}});
  }
}

// ---- ExternalLinksController ----

void ExternalLinksController::OnEnable() {
  _buttonPressed =
      UIButtonExternal::onButtonPressedE.Listen([this](ExternalLink l) { OpenExternalLink(l); });
}

void ExternalLinksController::OnDisable() {
  _buttonPressed = {};
}

void ExternalLinksController::OpenExternalLink(ExternalLink link) {
  const std::string* address = nullptr;
  switch (link) {
    case ExternalLink::Twitter:
      address = &_twitterUrl;
      break;
    case ExternalLink::YouTube:
      address = &_youTubeUrl;
      break;
    case ExternalLink::Discord:
      address = &_discordUrl;
      break;
    case ExternalLink::Privacy:
      address = &_privacyUrl;
      break;
    case ExternalLink::AppStore:
      address = &_playStoreUrl;
      break;
  }
  if (!address) return;
  platform::UrlOpener& open = opener ? *opener : platform::DesktopUrlOpener();
  if (open.Open(*address)) engine::EventLog::Write("link_opened", {{"address", *address}});
}

}  // namespace Brakkon
