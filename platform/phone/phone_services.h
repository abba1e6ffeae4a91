#pragma once
// The phone's own services the game asks for: opening a web address, the store's review
// prompt and local reminder notifications. Each is a small interface; the desktop build
// has plain stand-ins, and tests pass recording fakes.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/result.h"

namespace platform {

/// Opens an address in the player's browser.
class UrlOpener {
 public:
  virtual ~UrlOpener() = default;
  /// Refuses anything but an http or https address (see IsWebAddress).
  virtual engine::Status Open(std::string_view address) = 0;
};

/// The store's review prompt, in its two steps.
class ReviewService {
 public:
  virtual ~ReviewService() = default;
  /// Asks the store for a review flow; false when it refused.
  virtual bool RequestReviewFlow() = 0;
  /// Shows the flow obtained before; false when it failed.
  virtual bool LaunchReviewFlow() = 0;
};

/// Local notifications at a given time.
class NotificationService {
 public:
  virtual ~NotificationService() = default;
  virtual void CancelAll() = 0;
  virtual void RegisterChannel(std::string_view id, std::string_view name,
                               std::string_view description, int importance) = 0;
  /// Schedules a notification; one already scheduled under `id` is replaced.
  virtual void Send(int32_t id, std::string_view channel, std::string_view title,
                    std::string_view text, int64_t fireTimeSeconds) = 0;
};

/// True for an http:// or https:// address with a host and no spaces or control
/// characters: the only kind handed to a browser.
bool IsWebAddress(std::string_view address);

/// The desktop's opener: xdg-open started directly (no shell), the address its one argument.
UrlOpener& DesktopUrlOpener();
/// The desktop's review prompt: logged, and always completes.
ReviewService& DesktopReviewService();
/// The desktop's reminders: logged and kept in memory.
NotificationService& DesktopNotificationService();

}  // namespace platform
