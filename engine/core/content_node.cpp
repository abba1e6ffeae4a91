/*
 * Wraps a pointer to a JSON value in typed reads that check the kind first. A missing member, an
 * index past the end or a wrong kind gives an empty node or nullopt, so lookups can be chained and
 * tested once at the end. A node does not own its value, so the parsed document must outlive it.
 */
#include "engine/core/content_node.h"

#include <nlohmann/json.hpp>

namespace engine {

bool ContentNode::IsNull() const {
  // A missing value counts as null too; Exists tells the two apart.
  return !_value || _value->is_null();
}
bool ContentNode::IsBool() const {
  return _value && _value->is_boolean();
}
bool ContentNode::IsNumber() const {
  return _value && _value->is_number();
}
bool ContentNode::IsInteger() const {
  // This goes by how the number is stored: 2.0 is a float and fails here, though AsInteger accepts
  // it.
  return _value && _value->is_number_integer();
}
bool ContentNode::IsString() const {
  return _value && _value->is_string();
}
bool ContentNode::IsArray() const {
  return _value && _value->is_array();
}
bool ContentNode::IsObject() const {
  return _value && _value->is_object();
}

std::string ContentNode::KindName() const {
  if (!_value) return "nothing";
  return _value->type_name();
}

std::optional<bool> ContentNode::AsBool() const {
  if (!IsBool()) return std::nullopt;
  return _value->get<bool>();
}

std::optional<double> ContentNode::AsNumber() const {
  if (!IsNumber()) return std::nullopt;
  return _value->get<double>();
}

std::optional<int64_t> ContentNode::AsInteger() const {
  if (!_value) return std::nullopt;
  if (_value->is_number_integer()) return _value->get<int64_t>();
  if (_value->is_number_float()) {
    const double d = _value->get<double>();
    const auto i = static_cast<int64_t>(d);
    // Only whole floats pass: 3.0 returns 3, while 3.5 truncates to 3, differs from the original
    // and gives nullopt.
    if (static_cast<double>(i) == d) return i;
  }
  return std::nullopt;
}

std::optional<std::string> ContentNode::AsString() const {
  if (!IsString()) return std::nullopt;
  return _value->get<std::string>();
}

size_t ContentNode::Size() const {
  // The library reports size 1 for a plain number or string, so the kind is checked first.
  if (!_value || !(_value->is_array() || _value->is_object())) return 0;
  return _value->size();
}

ContentNode ContentNode::At(size_t index) const {
  if (!IsArray() || index >= _value->size()) return {};
  return ContentNode(&(*_value)[index]);
}

ContentNode ContentNode::Find(std::string_view key) const {
  if (!IsObject()) return {};
  auto it = _value->find(key);
  if (it == _value->end()) return {};
  return ContentNode(&*it);
}

std::string ContentNode::MemberKey(size_t i) const {
  if (!IsObject() || i >= _value->size()) return {};
  auto it = _value->begin();
  // Object iterators cannot jump, so this walks i steps from the start. MemberValue walks the same
  // way, which keeps keys and values paired.
  std::advance(it, static_cast<std::ptrdiff_t>(i));
  return it.key();
}

ContentNode ContentNode::MemberValue(size_t i) const {
  if (!IsObject() || i >= _value->size()) return {};
  auto it = _value->begin();
  std::advance(it, static_cast<std::ptrdiff_t>(i));
  return ContentNode(&*it);
}

std::string ContentNode::Dump() const {
  return _value ? _value->dump() : "null";
}

}  // namespace engine
