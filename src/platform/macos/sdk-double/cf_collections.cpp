// CFNumber, CFBoolean, CFArray and CFDictionary.
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/macos/sdk-double/cf_types.h"

namespace quelt::framework_double {
namespace {

// Implements numbers, booleans, arrays and dictionaries as C++ objects behind the CoreFoundation C
// functions. Create functions pass a new object through adopt, and the other functions get back to
// it through liveAs, giving the expected type and their own name. Collections manage the lifetime
// of their contents solely through callback tables: retain when something is stored, release when
// it is replaced or the contents are dropped. The item callbacks here fill the standard tables, so
// collections made with those tables hold a reference to each object in them.
const void* retainItem(CFAllocatorRef, const void* value) { return CFRetain(value); }
void releaseItem(CFAllocatorRef, const void* value) { CFRelease(value); }
Boolean equalItems(const void* a, const void* b) { return CFEqual(a, b); }
// Equal objects must hash alike; one bucket for all is slow but right, and nothing here
// hashes more than a few keys.
CFHashCode hashItem(const void*) { return 0; }

// An integer read of a double: exact only when the double is whole and in range.
bool exactInteger(double value, int64_t& integer) {
  // Casting a double outside the int64 range is undefined behaviour, so NaN, infinities and large
  // values leave here with 0. The lower bound is allowed because -2^63 is an int64; the upper one
  // is refused because 2^63 is one past the largest.
  if (!std::isfinite(value) || value < -9223372036854775808.0 || value >= 9223372036854775808.0) {
    integer = 0;
    return false;
  }
  // The cast drops the fraction and the comparison notices: 3.0 gives 3 and true, 2.5 gives 2 and
  // false.
  integer = static_cast<int64_t>(value);
  return static_cast<double>(integer) == value;
}

}  // namespace

// The cast is unchecked, so the caller must already know that other is a number. An integer 3
// equals a real 3.0.
bool NumberObject::equals(const Object& other) const {
  const auto& that = static_cast<const NumberObject&>(other);
  const double a = isFloat ? real : static_cast<double>(integer);
  const double b = that.isFloat ? that.real : static_cast<double>(that.integer);
  // Two integers are compared as integers because doubles merge neighbours above 2^53:
  // 9007199254740993 and 9007199254740992 become the same double.
  if (!isFloat && !that.isFloat) return integer == that.integer;
  return a == b;
}

// Copies the callback table, so the caller's table need not outlive the array. Without a retain
// callback the items are stored as bare pointers that the array does not keep alive.
ArrayObject::ArrayObject(std::vector<const void*> values, const CFArrayCallBacks* given)
    : Object(kArrayType), items(std::move(values)) {
  if (given != nullptr) callBacks = *given;
  if (callBacks.retain != nullptr) {
    for (const void* item : items) callBacks.retain(nullptr, item);
  }
}

// Order counts, and this array's equal callback decides, not the other's. Without one, items match
// only by address.
bool ArrayObject::equals(const Object& other) const {
  const auto& that = static_cast<const ArrayObject&>(other);
  if (items.size() != that.items.size()) return false;
  for (size_t i = 0; i < items.size(); ++i) {
    const bool same = callBacks.equal != nullptr ? callBacks.equal(items[i], that.items[i])
                                                 : items[i] == that.items[i];
    if (!same) return false;
  }
  return true;
}

void ArrayObject::dropContents() {
  // The items are moved out first, so a release callback that leads back to this array finds it
  // empty, and a second call has nothing to release twice.
  std::vector<const void*> held = std::move(items);
  items.clear();
  if (callBacks.release != nullptr) {
    for (const void* item : held) callBacks.release(nullptr, item);
  }
}

// The mutable flag is only recorded here. CFDictionarySetValue enforces it and set does not, which
// lets CFDictionaryCreate fill an immutable dictionary.
DictionaryObject::DictionaryObject(bool isMutable, const CFDictionaryKeyCallBacks* keys,
                                   const CFDictionaryValueCallBacks* values)
    : Object(kDictionaryType), isMutable(isMutable) {
  if (keys != nullptr) keyCallBacks = *keys;
  if (values != nullptr) valueCallBacks = *values;
}

// A linear search using the equal callback; the hash callback is not consulted. The result points
// into entries, so do not hold it across a call to set or dropContents.
const std::pair<const void*, const void*>* DictionaryObject::find(const void* key) const {
  for (const auto& entry : entries) {
    const bool same =
        keyCallBacks.equal != nullptr ? keyCallBacks.equal(entry.first, key) : entry.first == key;
    if (same) return &entry;
  }
  return nullptr;
}

void DictionaryObject::set(const void* key, const void* value) {
  // The new value is retained before the old one goes, in case they are the same.
  if (valueCallBacks.retain != nullptr) valueCallBacks.retain(nullptr, value);
  for (auto& entry : entries) {
    const bool same =
        keyCallBacks.equal != nullptr ? keyCallBacks.equal(entry.first, key) : entry.first == key;
    if (same) {
      // On a match the stored key stays and the key passed in is not retained; only the value
      // changes. The old value is released last, once the entry already holds its replacement.
      const void* old = entry.second;
      entry.second = value;
      if (valueCallBacks.release != nullptr) valueCallBacks.release(nullptr, old);
      return;
    }
  }
  if (keyCallBacks.retain != nullptr) keyCallBacks.retain(nullptr, key);
  entries.emplace_back(key, value);
}

// Order does not count. Equal sizes plus a match for each key are enough because set never stores
// a key twice: {a:1, b:2} equals {b:2, a:1}.
bool DictionaryObject::equals(const Object& other) const {
  const auto& that = static_cast<const DictionaryObject&>(other);
  if (entries.size() != that.entries.size()) return false;
  for (const auto& [key, value] : entries) {
    const auto* found = that.find(key);
    if (found == nullptr) return false;
    const bool same = valueCallBacks.equal != nullptr ? valueCallBacks.equal(value, found->second)
                                                      : value == found->second;
    if (!same) return false;
  }
  return true;
}

void DictionaryObject::dropContents() {
  // Emptied before any release callback runs, for the same reason as in the array.
  auto held = std::move(entries);
  entries.clear();
  for (const auto& [key, value] : held) {
    if (keyCallBacks.release != nullptr) keyCallBacks.release(nullptr, key);
    if (valueCallBacks.release != nullptr) valueCallBacks.release(nullptr, value);
  }
}

// CFNumberCreate returns this result directly, so it follows the Create rule: the caller releases
// it.
CFNumberRef makeInteger(int64_t value) {
  return static_cast<CFNumberRef>(adopt(new NumberObject(false, value, 0)));
}

CFNumberRef makeReal(double value) {
  return static_cast<CFNumberRef>(adopt(new NumberObject(true, 0, value)));
}

// The array takes its own reference to each item, so the caller still has to release those it
// holds.
CFArrayRef makeArray(const std::vector<CFTypeRef>& items) {
  return static_cast<CFArrayRef>(adopt(new ArrayObject(
      std::vector<const void*>(items.begin(), items.end()), &kCFTypeArrayCallBacks)));
}

CFMutableDictionaryRef makeDictionary() {
  return static_cast<CFMutableDictionaryRef>(const_cast<void*>(adopt(new DictionaryObject(
      true, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks))));
}

}  // namespace quelt::framework_double

using namespace quelt::framework_double;

extern "C" {

// The tables hold only constants and function addresses, so they are ready before dynamic
// initialisers in other files run. The nullptr is the slot for the description callback.
const CFArrayCallBacks kCFTypeArrayCallBacks = {0, retainItem, releaseItem, nullptr, equalItems};
const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0,       retainItem, releaseItem,
                                                                nullptr, equalItems, hashItem};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, retainItem, releaseItem,
                                                                    nullptr, equalItems};

// The two booleans are singletons, never freed (documented as constants).
const CFBooleanRef kCFBooleanTrue = static_cast<CFBooleanRef>(immortal(new BooleanObject(true)));
const CFBooleanRef kCFBooleanFalse = static_cast<CFBooleanRef>(immortal(new BooleanObject(false)));

CFTypeID CFBooleanGetTypeID(void) { return kBooleanType; }
CFTypeID CFNumberGetTypeID(void) { return kNumberType; }
CFTypeID CFArrayGetTypeID(void) { return kArrayType; }
CFTypeID CFDictionaryGetTypeID(void) { return kDictionaryType; }

Boolean CFBooleanGetValue(CFBooleanRef boolean) {
  return liveAs<BooleanObject>(boolean, kBooleanType, "CFBooleanGetValue").value;
}

// A number keeps whether it was made from an integer type or a floating type.
CFNumberRef CFNumberCreate(CFAllocatorRef, CFNumberType theType, const void* valuePtr) {
  if (valuePtr == nullptr) failUsage("CFNumberCreate", "NULL value");
  switch (theType) {
    case kCFNumberSInt8Type:
    case kCFNumberCharType:
      return makeInteger(*static_cast<const int8_t*>(valuePtr));
    case kCFNumberSInt16Type:
    case kCFNumberShortType:
      return makeInteger(*static_cast<const int16_t*>(valuePtr));
    case kCFNumberSInt32Type:
    case kCFNumberIntType:
      return makeInteger(*static_cast<const int32_t*>(valuePtr));
    case kCFNumberSInt64Type:
    // These types are all 64 bits wide on 64-bit macOS. The variable behind valuePtr must match
    // the named type: a 32-bit one passed under a 64-bit type would be read past its end.
    case kCFNumberLongType:
    case kCFNumberLongLongType:
    case kCFNumberCFIndexType:
    case kCFNumberNSIntegerType:
      return makeInteger(*static_cast<const int64_t*>(valuePtr));
    case kCFNumberFloat32Type:
    case kCFNumberFloatType:
      // Widening a float is exact but keeps its rounding, so 0.1f is stored as about
      // 0.100000001490116, not as 0.1.
      return makeReal(*static_cast<const float*>(valuePtr));
    case kCFNumberFloat64Type:
    case kCFNumberDoubleType:
    case kCFNumberCGFloatType:
      return makeReal(*static_cast<const double*>(valuePtr));
  }
  // Reached only by a type value outside the cases above.
  return nullptr;
}

Boolean CFNumberIsFloatType(CFNumberRef number) {
  return liveAs<NumberObject>(number, kNumberType, "CFNumberIsFloatType").isFloat;
}

// Writes the value converted to theType either way, and says whether the conversion was exact.
// Only the 64-bit integer and the double reads are modelled, the two the backend makes.
Boolean CFNumberGetValue(CFNumberRef number, CFNumberType theType, void* valuePtr) {
  const auto& n = liveAs<NumberObject>(number, kNumberType, "CFNumberGetValue");
  if (valuePtr == nullptr) failUsage("CFNumberGetValue", "NULL value pointer");
  switch (theType) {
    case kCFNumberSInt64Type:
    case kCFNumberLongLongType:
    case kCFNumberLongType: {
      int64_t integer = n.integer;
      bool exact = true;
      // A real 2.5 writes 2 and returns false; 1e300 is out of range, so it writes 0 and returns
      // false.
      if (n.isFloat) exact = exactInteger(n.real, integer);
      std::memcpy(valuePtr, &integer, sizeof integer);
      return exact;
    }
    case kCFNumberDoubleType:
    case kCFNumberFloat64Type: {
      double real = n.real;
      bool exact = true;
      if (!n.isFloat) {
        // Integers above 2^53 may round: 9007199254740993 writes 9007199254740992.0 and returns
        // false. The largest int64 rounds up to 2^63, which the range test rejects before the cast
        // back.
        real = static_cast<double>(n.integer);
        // 2^63 itself is not an int64, so the round trip is checked in range first.
        exact = real < 9223372036854775808.0 && static_cast<int64_t>(real) == n.integer;
      }
      std::memcpy(valuePtr, &real, sizeof real);
      return exact;
    }
    default:
      // Narrower types such as kCFNumberSInt32Type end here, although CFNumberCreate accepts them.
      failUsage("CFNumberGetValue", "a number type the double does not model");
  }
}

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex numValues,
                         const CFArrayCallBacks* callBacks) {
  if (numValues < 0 || (values == nullptr && numValues > 0)) {
    failUsage("CFArrayCreate", "a negative count or NULL values");
  }
  // Copies the pointers, so the caller's C array may go away afterwards. NULL values with a count
  // of 0 give an empty array.
  std::vector<const void*> items(values, values + numValues);
  return static_cast<CFArrayRef>(adopt(new ArrayObject(std::move(items), callBacks)));
}

CFIndex CFArrayGetCount(CFArrayRef theArray) {
  return static_cast<CFIndex>(
      liveAs<ArrayObject>(theArray, kArrayType, "CFArrayGetCount").items.size());
}

// Borrowed: the array keeps its reference.
const void* CFArrayGetValueAtIndex(CFArrayRef theArray, CFIndex idx) {
  const auto& array = liveAs<ArrayObject>(theArray, kArrayType, "CFArrayGetValueAtIndex");
  // The sign is tested before the cast, since a negative index would turn into a huge unsigned
  // one.
  if (idx < 0 || static_cast<size_t>(idx) >= array.items.size()) {
    failUsage("CFArrayGetValueAtIndex", "an index outside the array");
  }
  return array.items[static_cast<size_t>(idx)];
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values,
                                   CFIndex numValues, const CFDictionaryKeyCallBacks* keyCallBacks,
                                   const CFDictionaryValueCallBacks* valueCallBacks) {
  if (numValues < 0 || ((keys == nullptr || values == nullptr) && numValues > 0)) {
    failUsage("CFDictionaryCreate", "a negative count or NULL entries");
  }
  auto* dictionary = new DictionaryObject(false, keyCallBacks, valueCallBacks);
  // Going through set means a repeated key yields one entry with the last value: keys {a, a} with
  // values {1, 2} store a:2 and a count of 1.
  for (CFIndex i = 0; i < numValues; ++i) dictionary->set(keys[i], values[i]);
  return static_cast<CFDictionaryRef>(adopt(dictionary));
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* keyCallBacks,
                                                 const CFDictionaryValueCallBacks* valueCallBacks) {
  // The capacity is checked but otherwise unused; it neither reserves space nor limits growth.
  if (capacity < 0) failUsage("CFDictionaryCreateMutable", "a negative capacity");
  return static_cast<CFMutableDictionaryRef>(
      const_cast<void*>(adopt(new DictionaryObject(true, keyCallBacks, valueCallBacks))));
}

void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void* key, const void* value) {
  auto& dictionary = liveAs<DictionaryObject>(theDict, kDictionaryType, "CFDictionarySetValue");
  if (!dictionary.isMutable) failUsage("CFDictionarySetValue", "an immutable dictionary");
  // With the standard callbacks the dictionary takes its own references, so the caller still
  // releases the key and value it created.
  dictionary.set(key, value);
}

CFIndex CFDictionaryGetCount(CFDictionaryRef theDict) {
  return static_cast<CFIndex>(
      liveAs<DictionaryObject>(theDict, kDictionaryType, "CFDictionaryGetCount").entries.size());
}

// Borrowed: the dictionary keeps its reference. NULL when the key is not there.
const void* CFDictionaryGetValue(CFDictionaryRef theDict, const void* key) {
  const auto& dictionary =
      liveAs<DictionaryObject>(theDict, kDictionaryType, "CFDictionaryGetValue");
  const auto* entry = dictionary.find(key);
  // NULL is also the answer for a key stored with a NULL value, which custom callbacks can allow.
  return entry == nullptr ? nullptr : entry->second;
}

void CFDictionaryApplyFunction(CFDictionaryRef theDict, CFDictionaryApplierFunction applier,
                               void* context) {
  const auto& dictionary =
      liveAs<DictionaryObject>(theDict, kDictionaryType, "CFDictionaryApplyFunction");
  // The copy holds bare pointers and takes no references, so the keys and values must stay alive
  // until the loop ends. They are visited in the order their keys were first added.
  const auto entries = dictionary.entries;  // the applier must not change it; a copy is safe
  for (const auto& [key, value] : entries) applier(key, value, context);
}

}  // extern "C"
