#include <map>
#include <string>

#include "engine/core/log.h"
#include "platform/phone/phone_services.h"

namespace platform {
namespace {

// A desktop has no store: the request is logged and counts as a completed flow.
class LoggedReview final : public ReviewService {
 public:
  bool RequestReviewFlow() override { return true; }
  bool LaunchReviewFlow() override {
    engine::Log::Info("Store review requested (no store on this platform)");
    return true;
  }
};

// A desktop has no reminders: what would be scheduled is kept and logged.
class LoggedNotifications final : public NotificationService {
 public:
  void CancelAll() override { _scheduled.clear(); }
  void RegisterChannel(std::string_view, std::string_view, std::string_view, int) override {}
  void Send(int32_t id, std::string_view, std::string_view, std::string_view,
            int64_t fireTimeSeconds) override {
    _scheduled[id] = fireTimeSeconds;
    engine::Log::Info(engine::Log::Join("Reminder ", id, " scheduled for ", fireTimeSeconds,
                                        " (no notifications on this platform)"));
  }

 private:
  std::map<int32_t, int64_t> _scheduled;
};

}  // namespace

ReviewService& DesktopReviewService() {
  static LoggedReview service;
  return service;
}

NotificationService& DesktopNotificationService() {
  static LoggedNotifications service;
  return service;
}

}  // namespace platform
