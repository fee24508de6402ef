// The one error type every operation throws. Its text is a fixed prefix per kind followed by
// the message; messages are short lower-case phrases.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quelt {

enum class ErrorKind { invalid, permission, unavailable, rejected };

class HelperError : public std::exception {
 public:
  HelperError(ErrorKind kind, std::string message);

  ErrorKind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  // Prefix + message, e.g. "invalid request: request envelope".
  const std::string& description() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

  static HelperError invalid(std::string message) {
    return {ErrorKind::invalid, std::move(message)};
  }
  static HelperError permission(std::string message) {
    return {ErrorKind::permission, std::move(message)};
  }
  static HelperError unavailable(std::string message) {
    return {ErrorKind::unavailable, std::move(message)};
  }
  static HelperError rejected(std::string message) {
    return {ErrorKind::rejected, std::move(message)};
  }

 private:
  ErrorKind kind_;
  std::string message_;
  std::string description_;
};

const char* errorPrefix(ErrorKind kind);

// Request text quoted in a message (a parse error's token, an unsupported name): at most
// kMaxEchoBytes of it, cut at a character boundary with "…" appended, so that a hostile
// megabyte-long name does not come back as a megabyte-long error.
constexpr size_t kMaxEchoBytes = 300;
std::string echoed(std::string_view requestText);

}  // namespace quelt
