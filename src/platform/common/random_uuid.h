// Random (version 4) UUIDs from the system's source of randomness.
#pragma once

#include <string>

namespace quelt {

// 36 characters: upper-case hexadecimal in groups of 8, 4, 4, 4 and 12 joined by hyphens.
std::string randomUuidString();

}  // namespace quelt
