#pragma once
// The components that reach the phone's services (platform/phone/phone_services.h):
//
//   RatingController             counts room-scene entries ("TimesLoaded") and asks once for
//                                a store review from the threshold on, until one completed
//                                ("ReviewLeft" = 1). Writes review_requested.
//   MobileNotificationsController  keeps two reminders scheduled, a week and a month ahead,
//                                under fixed identifiers. Writes notification_scheduled (id).
//   ExternalLinksController      opens the link buttons' addresses (http and https only).
//                                Writes link_opened (address).
//
// Each uses the desktop stand-in of its service unless a test sets another.

#include <cstdint>
#include <string>

#include "engine/core/component.h"
#include "engine/core/event.h"
#include "ui/ui_buttons.h"

namespace platform {
class NotificationService;
class ReviewService;
class UrlOpener;
}  // namespace platform

namespace Brakkon {

class RatingController : public engine::Component {
  BRAKKON_COMPONENT(RatingController)

 public:
  int32_t amountOfTimesToOpenAppBeforeReviewRequest = 2;
  bool reviewRequestSuccessful = false;
  platform::ReviewService* service = nullptr;

  /// One room-scene entry: counts it and asks for a review when due.
  void RequestRating();
  /// Increments "TimesLoaded", saves, returns the new count.
  int32_t AmountOfTimesLoaded();
  bool ReviewLeft() const;
  void SaveRequestStatus();

  void OnEnable() override;
  void OnDisable() override;

  template <class F>
  static void DeclareFields(F& f) {
    f("amountOfTimesToOpenAppBeforeReviewRequest",
      &RatingController::amountOfTimesToOpenAppBeforeReviewRequest);
  }

 private:
  void ReviewRoutine();
  engine::ScopedSubscription _sceneChanged;
};

class MobileNotificationsController : public engine::Component {
  BRAKKON_COMPONENT(MobileNotificationsController)

 public:
  static constexpr int64_t kDaySeconds = 24 * 60 * 60;
  std::string androidChannelId = "reminders";
  std::string androidChannelName = "Reminders";
  std::string androidChannelDescription = "Now and then, a reminder that the rooms are waiting";
  std::string notificationTitle = "Brakkon";
  std::string notificationDescription = "The rooms are rebuilt. Come and wreck them again!";
  int32_t notification7DayId = 700;
  int32_t notification30DayId = 3000;
  platform::NotificationService* service = nullptr;

  /// Cancels every reminder of an earlier run and registers the channel.
  void Start() override;
  /// The application paused or resumed: both reminders move forward from `nowSeconds`.
  void OnApplicationPause(int64_t nowSeconds);

 private:
  platform::NotificationService& Service();
};

class ExternalLinksController : public engine::Component {
  BRAKKON_COMPONENT(ExternalLinksController)

 public:
  std::string _twitterUrl = "https://twitter.com/brakkongame";
  std::string _youTubeUrl = "https://www.youtube.com/@brakkongame";
  std::string _discordUrl = "https://discord.gg/brakkon";
  std::string _privacyUrl = "https://brakkon.example/privacy";
  std::string _playStoreUrl = "https://play.google.com/store/apps/details?id=game.brakkon";
  std::string _appleStoreUrl = "https://apps.apple.com/app/brakkon";
  platform::UrlOpener* opener = nullptr;

  /// Opens the address of `link`; a value outside the table opens nothing.
  void OpenExternalLink(ExternalLink link);

  void OnEnable() override;
  void OnDisable() override;

  template <class F>
  static void DeclareFields(F& f) {
    f("_twitterUrl", &ExternalLinksController::_twitterUrl);
    f("_youTubeUrl", &ExternalLinksController::_youTubeUrl);
    f("_discordUrl", &ExternalLinksController::_discordUrl);
    f("_privacyUrl", &ExternalLinksController::_privacyUrl);
    f("_playStoreUrl", &ExternalLinksController::_playStoreUrl);
    f("_appleStoreUrl", &ExternalLinksController::_appleStoreUrl);
  }

 private:
  engine::ScopedSubscription _buttonPressed;
};

}  // namespace Brakkon
