#include "mcp/readiness_text.h"

#include <string_view>

namespace quelt::mcp {
namespace {

constexpr std::string_view kToolName = "request_permissions";

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string readinessText(const Json& record) {
  const std::string state = record.value("state", std::string());
  std::string detail = record.value("detail", std::string());
  replaceAll(detail, "send request-permissions", "call the request_permissions tool");
  replaceAll(detail, "request-permissions", kToolName);
  std::string text = state + ": " + detail;
  if (state != "ready" && detail.find(kToolName) == std::string::npos) {
    text +=
        " Call the request_permissions tool to have the system ask for the missing permissions, "
        "then readiness to see what they allow.";
  }
  return text;
}

std::string helperErrorText(const HelperError& error) {
  if (error.kind() != ErrorKind::permission) return error.description();
  return error.description() +
         " (readiness says what is missing; the request_permissions tool asks for it)";
}

}  // namespace quelt::mcp
