/*
 * Settles the protocol revision by looking the requested one up in a fixed list.
 */
#include "mcp/protocol_version.h"

#include <array>

namespace quelt::mcp {
namespace {

// Oldest first; the last is the newest.
constexpr std::array<const char*, 4> kSupportedVersions = {"2024-11-05", "2025-03-26", "2025-06-18",
                                                           "2025-11-25"};

}  // namespace

std::string negotiateProtocolVersion(const Json& requested) {
  if (requested.is_string()) {
    for (const char* version : kSupportedVersions) {
      if (requested == version) return version;
    }
  }
  // Reached for an unknown revision and for a request that is not a string; relies on the newest
  // being last.
  return kSupportedVersions.back();
}

}  // namespace quelt::mcp
