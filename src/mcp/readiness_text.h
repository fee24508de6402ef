// What an agent reads when the helper may not work yet. The helper's sentences speak of its
// request-permissions method; over MCP the way to the prompts is the request_permissions tool.
#pragma once

#include <string>

#include "protocol/helper_error.h"
#include "protocol/json.h"

namespace quelt::mcp {

// The text of the readiness and request_permissions tools: "state: detail", naming the
// request_permissions tool whenever something is missing.
std::string readinessText(const Json& record);

// A helper error as a tool's error text; a missing permission says which tools help.
std::string helperErrorText(const HelperError& error);

}  // namespace quelt::mcp
