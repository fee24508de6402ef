#include "protocol/helper_error.h"

#include "protocol/utf8.h"

namespace quelt {

const char* errorPrefix(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::invalid:
      return "invalid request: ";
    case ErrorKind::permission:
      return "permission required: ";
    case ErrorKind::unavailable:
      return "unavailable: ";
    case ErrorKind::rejected:
      return "action rejected: ";
  }
  return "";
}

HelperError::HelperError(ErrorKind kind, std::string message)
    : kind_(kind), message_(std::move(message)), description_(errorPrefix(kind) + message_) {}

std::string echoed(std::string_view requestText) {
  return truncateUtf8(requestText, kMaxEchoBytes);
}

}  // namespace quelt
