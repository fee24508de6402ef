// The double's accessibility, event and input-source objects, each over one handle of the
// backing platform.
#pragma once

#include <ApplicationServices/ApplicationServices.h>
#include <Carbon/Carbon.h>

#include <cstring>
#include <optional>

#include "platform/macos/sdk-double/cf_types.h"

namespace quelt::framework_double {

// A fresh object is made for every element handed out, as the real service does: two
// references to the same element are told apart from two elements only by CFEqual.
class AXElementObject : public Object {
 public:
  AXElementObject(Backing& backing, Element element, bool systemWide)
      : Object(kAXElementType),
        backing(backing),
        element(std::move(element)),
        systemWide(systemWide) {}
  bool equals(const Object& other) const override {
    const auto& that = static_cast<const AXElementObject&>(other);
    if (systemWide || that.systemWide) return systemWide && that.systemWide;
    if (&backing != &that.backing) return false;
    return backing.accessibility.isSameElement(element, that.element);
  }
  void dropContents() override { element = Element(); }

  Backing& backing;
  Element element;
  bool systemWide;
  std::optional<float> messagingTimeout;
};

// A point, size, rectangle, range or error code, copied in as AXValueCreate documents.
class AXValueObject : public Object {
 public:
  AXValueObject(AXValueType valueType, const void* bytes, size_t size)
      : Object(kAXValueType), valueType(valueType), size(size) {
    std::memcpy(payload, bytes, size);
  }
  bool equals(const Object& other) const override {
    const auto& that = static_cast<const AXValueObject&>(other);
    return valueType == that.valueType && size == that.size &&
           std::memcmp(payload, that.payload, size) == 0;
  }

  AXValueType valueType;
  size_t size;
  alignas(8) unsigned char payload[sizeof(CGRect)]{};
};

// An event carries the backing's event from creation to posting.
class EventObject : public Object {
 public:
  EventObject(Backing& backing, InputEvent event)
      : Object(kEventType), backing(backing), event(std::move(event)) {}
  void dropContents() override { event = InputEvent(); }

  Backing& backing;
  InputEvent event;
};

class InputSourceObject : public Object {
 public:
  InputSourceObject(Backing& backing, InputSource source)
      : Object(kInputSourceType), backing(backing), source(std::move(source)) {}
  void dropContents() override {
    if (identifier != nullptr) CFRelease(identifier);
    identifier = nullptr;
    source = InputSource();
  }

  Backing& backing;
  InputSource source;
  // The identifier lent by TISGetInputSourceProperty: owned by the source, made on first ask.
  CFStringRef identifier = nullptr;
};

// A +1 element over the backing's handle.
AXUIElementRef makeElementObject(Backing& backing, Element element);

}  // namespace quelt::framework_double
