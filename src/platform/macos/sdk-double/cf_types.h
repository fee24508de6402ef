// The CoreFoundation types the double makes, and what its other parts need of them.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/macos/sdk-double/cf_object.h"

namespace quelt::framework_double {

// Text is kept as UTF-16 code units, as CFString documents its length and indexes; U+0000 is
// a unit like any other.
class StringObject : public Object {
 public:
  explicit StringObject(std::u16string units) : Object(kStringType), units(std::move(units)) {}
  bool equals(const Object& other) const override {
    return units == static_cast<const StringObject&>(other).units;
  }
  void dropContents() override {
    units.clear();
    units.shrink_to_fit();
    cString.clear();
    cString.shrink_to_fit();
  }

  std::u16string units;
  std::string cString;  // what CFStringGetCStringPtr last lent, kept while the string lives
};

class NumberObject : public Object {
 public:
  NumberObject(bool isFloat, int64_t integer, double real)
      : Object(kNumberType), isFloat(isFloat), integer(integer), real(real) {}
  bool equals(const Object& other) const override;

  bool isFloat;
  int64_t integer;  // the value when !isFloat
  double real;      // the value when isFloat
};

class BooleanObject : public Object {
 public:
  explicit BooleanObject(bool value) : Object(kBooleanType), value(value) {}
  bool value;
};

// Arrays and dictionaries keep their items through the callbacks they were made with: the
// kCFType ones retain and release, a NULL set keeps plain pointers.
class ArrayObject : public Object {
 public:
  ArrayObject(std::vector<const void*> items, const CFArrayCallBacks* callBacks);
  bool equals(const Object& other) const override;
  void dropContents() override;

  std::vector<const void*> items;
  CFArrayCallBacks callBacks{};
};

class DictionaryObject : public Object {
 public:
  DictionaryObject(bool isMutable, const CFDictionaryKeyCallBacks* keyCallBacks,
                   const CFDictionaryValueCallBacks* valueCallBacks);
  bool equals(const Object& other) const override;
  void dropContents() override;
  // The entry whose key equals key (by the key callbacks' equality), or nullptr.
  const std::pair<const void*, const void*>* find(const void* key) const;
  void set(const void* key, const void* value);

  bool isMutable;
  std::vector<std::pair<const void*, const void*>> entries;  // in insertion order
  CFDictionaryKeyCallBacks keyCallBacks{};
  CFDictionaryValueCallBacks valueCallBacks{};
};

// A +1 string of UTF-8 text, which must be valid.
CFStringRef makeString(std::string_view utf8);
// A +1 string of bytes that may not be UTF-8: what is not is kept as unpaired surrogates, one
// per byte, which a real string can hold and no UTF-8 can express.
CFStringRef makeStringEscaping(std::string_view bytes);
// A constant string (never freed, not in the ledger).
CFStringRef constantString(std::string_view utf8);
// The string's text as UTF-8; nothing for an unpaired surrogate. The double's own reading,
// apart from the backend's.
std::optional<std::string> utf8Of(CFStringRef string);
// Strict UTF-8 to UTF-16; nothing for an invalid sequence.
std::optional<std::u16string> utf16FromUtf8(std::string_view utf8);
// UTF-16 to UTF-8; nothing for an unpaired surrogate.
std::optional<std::string> utf8FromUtf16(std::u16string_view units);

CStringLending cStringLending();

CFNumberRef makeInteger(int64_t value);
CFNumberRef makeReal(double value);
// +1 arrays and dictionaries with the kCFType callbacks; the items are retained by them.
CFArrayRef makeArray(const std::vector<CFTypeRef>& items);
CFMutableDictionaryRef makeDictionary();

}  // namespace quelt::framework_double
