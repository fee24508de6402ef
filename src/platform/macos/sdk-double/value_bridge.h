// Values between the backing platform's forms and the double's CoreFoundation objects.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <optional>

#include <nlohmann/json.hpp>

#include "platform/macos/sdk-double/framework_double.h"

namespace quelt::framework_double {

// A +1 object for an attribute value; elements become fresh element objects over backing.
CFTypeRef objectFromValue(Backing& backing, const AXValue& value);
// The value of an object the backend passed in; nothing for a type no attribute takes.
std::optional<AXValue> valueFromObject(CFTypeRef object);
// A +1 property list object for JSON (strings, numbers, booleans, lists, maps); nothing for
// null, which no property list holds. Whole numbers are integers, others doubles.
CFTypeRef objectFromJson(const nlohmann::json& value);

}  // namespace quelt::framework_double
