// Requests and results are JSON maps. Values are read by type: a value of another JSON type
// counts as absent, and nothing is converted (no "5" -> 5, no true -> 1).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quelt {

using Json = nlohmann::json;

std::optional<std::string> readString(const Json& map, std::string_view key);
std::optional<bool> readBool(const Json& map, std::string_view key);
// A JSON number whose value is whole and within the signed 64-bit range (12.0 reads as 12).
std::optional<int64_t> readInteger(const Json& map, std::string_view key);
std::optional<double> readNumber(const Json& map, std::string_view key);
// The object itself, or nothing.
const Json* readMap(const Json& map, std::string_view key);
// A JSON array whose elements are all strings.
std::optional<std::vector<std::string>> readStringList(const Json& map, std::string_view key);

// The same rule for a value already in hand.
std::optional<int64_t> integerValue(const Json& value);

}  // namespace quelt
