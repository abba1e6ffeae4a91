#pragma once
// The outcome of anything that can fail on outside input (content, scripts, settings, the
// event log, pools): a value, or an error text naming the file, object and field.
//
//   Result<SceneObject*> LoadTemplate(...);   // return object;  or  return Fail(file + ": ...");
//   Status Save();                            // return {};      or  return Fail("...");
//   if (Status s = store.Save(); !s) Log::Error(s.error);
//
// Nothing here throws, so frame code can use it freely.

#include <string>
#include <utility>

#include "engine/core/assert.h"

namespace engine {

/// An error text on its way into a Result of any type.
struct Failure {
  std::string text;
};

/// A failed result with this text (which must say something).
inline Failure Fail(std::string text) {
  BRAKKON_ASSERT(!text.empty(), "a failure needs a reason");
  if (text.empty()) text = "failed";
  return {std::move(text)};
}

template <class T>
class [[nodiscard]] Result {
 public:
  Result() = default;
  Result(T v) : value(std::move(v)) {}
  Result(Failure f) : error(std::move(f.text)) {}

  bool Ok() const { return error.empty(); }
  explicit operator bool() const { return Ok(); }

  /// The value; meaningful only when Ok().
  T value{};
  /// Empty when Ok(); otherwise what went wrong and where.
  std::string error;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure f) : error(std::move(f.text)) {}

  bool Ok() const { return error.empty(); }
  explicit operator bool() const { return Ok(); }

  std::string error;
};

/// Success or an error text, for operations with nothing to hand back.
using Status = Result<void>;

}  // namespace engine
