#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quelt {

// The request's "id" when the line is a JSON object whose "id" is a string; parses afresh.
std::optional<std::string> extractId(std::string_view line);

}  // namespace quelt
