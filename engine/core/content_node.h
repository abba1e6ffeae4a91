#pragma once
// A read-only view of one value in a content file (JSON), so that field declarations
// can be read without every header seeing the JSON library.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class ContentNode {
 public:
  ContentNode() = default;
  explicit ContentNode(const nlohmann::json* value) : _value(value) {}

  bool Exists() const { return _value != nullptr; }
  bool IsNull() const;
  bool IsBool() const;
  bool IsNumber() const;
  bool IsInteger() const;
  bool IsString() const;
  bool IsArray() const;
  bool IsObject() const;
  /// "number", "string", ... for error messages.
  std::string KindName() const;

  std::optional<bool> AsBool() const;
  std::optional<double> AsNumber() const;
  std::optional<int64_t> AsInteger() const;
  std::optional<std::string> AsString() const;

  size_t Size() const;                           // array length or object member count
  ContentNode At(size_t index) const;            // array element
  ContentNode Find(std::string_view key) const;  // object member, or an empty node
  /// Calls visit(key, value) for each member of an object, in key order.
  template <class F>
  void ForEachMember(F&& visit) const {
    const size_t n = Size();
    for (size_t i = 0; i < n; ++i)
      visit(MemberKey(i), MemberValue(i));
  }
  std::string MemberKey(size_t i) const;
  ContentNode MemberValue(size_t i) const;
  /// Compact JSON text of this value (for messages).
  std::string Dump() const;

  const nlohmann::json* Raw() const { return _value; }

 private:
  const nlohmann::json* _value = nullptr;
};

}  // namespace engine
