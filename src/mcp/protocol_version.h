// Which MCP protocol revision a session speaks.
#pragma once

#include <string>

#include "protocol/json.h"

namespace quelt::mcp {

// The client's requested revision when we speak it, otherwise the newest we speak.
std::string negotiateProtocolVersion(const Json& requested);

}  // namespace quelt::mcp
