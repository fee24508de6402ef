// Plain value types that cross the platform boundary. Coordinates are global display points,
// origin at the top-left corner of the main display, y growing downward.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quelt {

struct Point {
  double x = 0;
  double y = 0;
};

struct Size {
  double width = 0;
  double height = 0;
};

struct Rect {
  Point origin;
  Size size;
};

// A character range as the accessibility service takes it: location and length, both signed
// 64-bit, in the units the element uses (user-perceived characters for our text actions).
struct Range {
  int64_t location = 0;
  int64_t length = 0;
};

// Opaque, reference-counted handle to one interface element of another process. Only the
// backend that made it knows what it points at; equality is asked of that backend
// (Accessibility::isSameElement), never decided by comparing handles here.
class Element {
 public:
  Element() = default;
  explicit Element(std::shared_ptr<const void> ref) : ref_(std::move(ref)) {}

  explicit operator bool() const { return ref_ != nullptr; }
  template <class T>
  const T* as() const {
    return static_cast<const T*>(ref_.get());
  }

 private:
  std::shared_ptr<const void> ref_;
};

// A value read from or written to an element attribute. A list holds elements ("AXChildren")
// or strings (action names).
struct AXValue {
  using List = std::vector<AXValue>;
  std::variant<std::string, bool, double, Point, Size, Rect, Range, Element, List> data;

  AXValue() = default;
  template <class T>
  AXValue(T value) : data(std::move(value)) {}  // NOLINT: implicit by design, like a literal
  AXValue(const char* text) : data(std::string(text)) {}  // NOLINT

  template <class T>
  bool is() const {
    return std::holds_alternative<T>(data);
  }
  template <class T>
  const T* get() const {
    return std::get_if<T>(&data);
  }
  // True for the structured kinds the accessibility service packs as its own value type
  // (point, size, rectangle, range); strings, numbers, booleans, elements and lists are not.
  bool isStructValue() const { return is<Point>() || is<Size>() || is<Rect>() || is<Range>(); }
};

// Accessibility results: 0 is success, anything else a failure. The logic tells absence from an
// error only where an unread attribute could hide a secret.
using AXResult = int32_t;
constexpr AXResult kAXSuccess = 0;
constexpr AXResult kAXFailure = -25200;  // a generic failure for backends without a finer code
// The two failures that only say the element has no such attribute (or no value for it). Every
// other failure is an error: the element may have the attribute and it could not be read.
constexpr AXResult kAXAttributeUnsupported = -25205;
constexpr AXResult kAXNoValue = -25212;
// The element is gone (its application closed it): none of its attributes can be read, and
// none of them hides anything.
constexpr AXResult kAXInvalidElement = -25202;
// The application did not answer in time. For a read that says nothing; for a performed
// action it does not mean the action failed (it may be running in the application).
constexpr AXResult kAXCannotComplete = -25204;

// Whether a performed action went to the application: success, or no answer in time because
// the application is still performing it (a modal loop in its handler), which Apple documents
// as no failure. Verification is required of every action anyway.
constexpr bool actionDispatched(AXResult result) {
  return result == kAXSuccess || result == kAXCannotComplete;
}

}  // namespace quelt
