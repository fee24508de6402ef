#include "protocol/json.h"

#include <cmath>

namespace quelt {
namespace {

const Json* lookup(const Json& map, std::string_view key) {
  if (!map.is_object()) return nullptr;
  auto it = map.find(key);
  return it == map.end() ? nullptr : &*it;
}

}  // namespace

std::optional<int64_t> integerValue(const Json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<int64_t>();
  if (value.is_number_unsigned()) {
    uint64_t u = value.get<uint64_t>();
    if (u > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (value.is_number_float()) {
    double d = value.get<double>();
    // 2^63 itself is out of range; every double below it converts exactly.
    if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 ||
        d >= 9223372036854775808.0) {
      return std::nullopt;
    }
    return static_cast<int64_t>(d);
  }
  return std::nullopt;
}

std::optional<std::string> readString(const Json& map, std::string_view key) {
  const Json* v = lookup(map, key);
  if (v == nullptr || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

std::optional<bool> readBool(const Json& map, std::string_view key) {
  const Json* v = lookup(map, key);
  if (v == nullptr || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

std::optional<int64_t> readInteger(const Json& map, std::string_view key) {
  const Json* v = lookup(map, key);
  if (v == nullptr) return std::nullopt;
  return integerValue(*v);
}

std::optional<double> readNumber(const Json& map, std::string_view key) {
  const Json* v = lookup(map, key);
  if (v == nullptr || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

const Json* readMap(const Json& map, std::string_view key) {
  const Json* v = lookup(map, key);
  if (v == nullptr || !v->is_object()) return nullptr;
  return v;
}

std::optional<std::vector<std::string>> readStringList(const Json& map, std::string_view key) {
  const Json* v = lookup(map, key);
  if (v == nullptr || !v->is_array()) return std::nullopt;
  std::vector<std::string> out;
  out.reserve(v->size());
  for (const Json& item : *v) {
    if (!item.is_string()) return std::nullopt;
    out.push_back(item.get<std::string>());
  }
  return out;
}

}  // namespace quelt
