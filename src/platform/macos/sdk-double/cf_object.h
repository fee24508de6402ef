// The double's objects: every CoreFoundation-style reference it hands out points at one of
// these. Each is reference-counted and known to a registry, so that a reference that is not
// ours, or that has been released to nothing, is caught where it is used.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <string>

#include "platform/macos/sdk-double/framework_double.h"

namespace quelt::framework_double {

// Our own numbers; the real type ids are assigned at run time and differ.
enum TypeCode : CFTypeID {
  kStringType = 7,
  kArrayType = 19,
  kDictionaryType = 18,
  kNumberType = 22,
  kBooleanType = 21,
  kDataType = 20,
  kAXElementType = 100,
  kAXValueType = 101,
  kEventType = 102,
  kInputSourceType = 103,
};

class Object {
 public:
  explicit Object(CFTypeID type) : type_(type) {}
  virtual ~Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  CFTypeID type() const { return type_; }
  // Equality of contents for objects of the same type; identity unless a type says more.
  virtual bool equals(const Object& other) const { return this == &other; }
  // What the object holds is given up when its last reference goes: items released, text
  // freed. The shell stays a while (see the registry) so that a late release is recognised.
  virtual void dropContents() {}

  long references = 1;
  bool immortal = false;
  uint64_t serial = 0;
  std::string label;

 private:
  CFTypeID type_;
};

// Registers a new object (+1, counted in the ledger) and returns it as a reference.
CFTypeRef adopt(Object* object);
// A constant: registered, never freed, not counted.
CFTypeRef immortal(Object* object);
// The live object behind a reference. Aborts with a message naming what was wrong when the
// reference is NULL, released to nothing, or not one of ours.
Object& live(CFTypeRef ref, const char* function);
[[noreturn]] void failUsage(const char* function, const std::string& problem);
// The same, and the object must be of that type.
template <class T>
T& liveAs(CFTypeRef ref, CFTypeID type, const char* function) {
  Object& object = live(ref, function);
  if (object.type() != type) failUsage(function, "an object of another type");
  return static_cast<T&>(object);
}

// Where the double reads its backing (the innermost BackingScope); aborts without one.
Backing& currentBacking(const char* function);

// The seeded fault, taken (reset to none) when it fires.
SeededFault takeSeededFault(SeededFault fault);
void recordPlatformRange(int64_t location, int64_t length);
void countRunLoopTurn(bool poolPushed);

}  // namespace quelt::framework_double
