// Serialises response maps into response lines. Written by hand because the wire form is
// fixed: compact, "/" escaped as "\/", control characters escaped, everything else outside
// ASCII as raw UTF-8, and a refusal (not a silent null) for numbers that are not finite.
#pragma once

#include <optional>
#include <string>

#include "protocol/json.h"

namespace quelt {

// The compact JSON text of value, or nothing when it holds a non-finite number. Strings that
// are not well-formed UTF-8 are written with U+FFFD in place of the bad bytes.
std::optional<std::string> serializeJson(const Json& value);

// Appends the escaped, quoted string to out.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace quelt
