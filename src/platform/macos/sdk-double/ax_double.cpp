// The accessibility API (AXUIElement, AXValue) over the backing platform's accessibility
// service. Result codes are the backing's, which uses the platform's numbers.
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

#include "platform/macos/sdk-double/platform_types.h"
#include "platform/macos/sdk-double/value_bridge.h"

namespace quelt::framework_double {
namespace {

AXElementObject* elementOf(AXUIElementRef element) {
  if (element == nullptr) return nullptr;
  Object& object = live(element, "an AXUIElement function");
  if (object.type() != kAXElementType) return nullptr;
  return &static_cast<AXElementObject&>(object);
}

std::optional<std::string> nameOf(CFStringRef name) {
  if (name == nullptr || CFGetTypeID(name) != kStringType) return std::nullopt;
  return utf8Of(name);
}

// The attributes whose ranges count the element's text, in UTF-16 code units on this platform
// (documented for AXSelectedTextRange and AXBoundsForRange); the backing counts user-perceived
// characters, so the double converts at its edge.
bool countsTextUnits(std::string_view attribute) {
  return attribute == "AXSelectedTextRange" || attribute == "AXBoundsForRange" ||
         attribute == "AXVisibleCharacterRange";
}

// The starts of the text's characters (extended grapheme clusters) in UTF-16 units, and its
// length at the end.
std::vector<int64_t> characterStarts(const std::string& utf8) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(utf8);
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> breaks(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  std::vector<int64_t> starts;
  if (U_FAILURE(status)) return starts;
  breaks->setText(text);
  for (int32_t at = breaks->first(); at != icu::BreakIterator::DONE; at = breaks->next()) {
    starts.push_back(at);
  }
  return starts;
}

std::optional<std::string> textOf(Backing& backing, const Element& element) {
  std::optional<AXValue> value;
  if (backing.accessibility.copyAttributeValue(element, "AXValue", value) != kAXSuccess || !value ||
      !value->is<std::string>()) {
    return std::nullopt;
  }
  return *value->get<std::string>();
}

// UTF-16 units to characters: an offset counts the characters that start before it (one
// inside a character counts that character, a guess at how applications round).
Range toCharacters(Backing& backing, const Element& element, Range units) {
  std::optional<std::string> text = textOf(backing, element);
  if (!text) return units;  // guess: without a text value there is nothing to count in
  const std::vector<int64_t> starts = characterStarts(*text);
  const auto index = [&](int64_t offset) {
    int64_t count = 0;
    for (size_t i = 0; i + 1 < starts.size(); ++i) count += starts[i] < offset ? 1 : 0;
    if (!starts.empty() && offset > starts.back()) count += offset - starts.back();
    return count;
  };
  const int64_t start = index(units.location);
  return Range{start, index(units.location + units.length) - start};
}

Range toUnits(Backing& backing, const Element& element, Range characters) {
  std::optional<std::string> text = textOf(backing, element);
  if (!text) return characters;
  const std::vector<int64_t> starts = characterStarts(*text);
  const auto offset = [&](int64_t index) {
    if (starts.empty()) return index;
    const auto last = static_cast<int64_t>(starts.size()) - 1;
    if (index <= last) return starts[static_cast<size_t>(std::max<int64_t>(index, 0))];
    return starts.back() + (index - last);
  };
  const int64_t start = offset(characters.location);
  return Range{start, offset(characters.location + characters.length) - start};
}

AXValue platformToBacking(AXElementObject& element, std::string_view attribute, AXValue value) {
  if (const Range* units = value.get<Range>(); units != nullptr && countsTextUnits(attribute)) {
    recordPlatformRange(units->location, units->length);
    return toCharacters(element.backing, element.element, *units);
  }
  return value;
}

AXValue backingToPlatform(AXElementObject& element, std::string_view attribute, AXValue value) {
  if (const Range* characters = value.get<Range>();
      characters != nullptr && countsTextUnits(attribute)) {
    return toUnits(element.backing, element.element, *characters);
  }
  return value;
}

// The value handed out by a Copy function: +1, with a seeded fault applied when one is due.
CFTypeRef handOut(AXElementObject& element, const AXValue& value) {
  CFTypeRef object = objectFromValue(element.backing, value);
  if (takeSeededFault(SeededFault::leak) == SeededFault::leak) CFRetain(object);
  if (CFGetTypeID(object) == kArrayType && CFArrayGetCount(static_cast<CFArrayRef>(object)) > 0 &&
      takeSeededFault(SeededFault::overRelease) == SeededFault::overRelease) {
    CFRelease(CFArrayGetValueAtIndex(static_cast<CFArrayRef>(object), 0));
  }
  return object;
}

}  // namespace
}  // namespace quelt::framework_double

using namespace quelt;
using namespace quelt::framework_double;

extern "C" {

// Documented as a string constant whose value is its own name (without the k).
CFStringRef kAXTrustedCheckOptionPrompt = constantString("AXTrustedCheckOptionPrompt");

Boolean AXIsProcessTrusted(void) {
  return currentBacking("AXIsProcessTrusted").accessibility.isProcessTrusted();
}

// With the prompt option true the system is asked to prompt; the answer is the trust state
// as it is at once, before any user could have answered.
Boolean AXIsProcessTrustedWithOptions(CFDictionaryRef options) {
  Backing& backing = currentBacking("AXIsProcessTrustedWithOptions");
  if (options != nullptr) {
    const auto prompt =
        static_cast<CFTypeRef>(CFDictionaryGetValue(options, kAXTrustedCheckOptionPrompt));
    if (prompt != nullptr && CFGetTypeID(prompt) == kBooleanType &&
        CFBooleanGetValue(static_cast<CFBooleanRef>(prompt))) {
      backing.accessibility.promptForTrust();
    }
  }
  return backing.accessibility.isProcessTrusted();
}

CFTypeID AXUIElementGetTypeID(void) { return kAXElementType; }

// Documented to give an element for any pid; whether it answers is found out by using it.
AXUIElementRef AXUIElementCreateApplication(pid_t pid) {
  Backing& backing = currentBacking("AXUIElementCreateApplication");
  return makeElementObject(backing, backing.accessibility.applicationElement(pid));
}

AXUIElementRef AXUIElementCreateSystemWide(void) {
  Backing& backing = currentBacking("AXUIElementCreateSystemWide");
  return static_cast<AXUIElementRef>(
      adopt(new AXElementObject(backing, Element(), /*systemWide=*/true)));
}

AXError AXUIElementSetMessagingTimeout(AXUIElementRef element, float timeoutInSeconds) {
  AXElementObject* e = elementOf(element);
  if (e == nullptr || timeoutInSeconds < 0) return kAXErrorIllegalArgument;
  e->messagingTimeout = timeoutInSeconds;
  return kAXErrorSuccess;
}

// On success *value holds a +1 reference, or NULL when the backing has the attribute without
// a value; on failure *value is left as it was.
AXError AXUIElementCopyAttributeValue(AXUIElementRef element, CFStringRef attribute,
                                      CFTypeRef* value) {
  AXElementObject* e = elementOf(element);
  std::optional<std::string> name = nameOf(attribute);
  if (e == nullptr || !name || value == nullptr) return kAXErrorIllegalArgument;
  // Guess: the system-wide element has none of the attributes the backend reads.
  if (e->systemWide) return kAXErrorAttributeUnsupported;
  std::optional<AXValue> read;
  const AXResult result = e->backing.accessibility.copyAttributeValue(e->element, *name, read);
  if (result != kAXSuccess) return static_cast<AXError>(result);
  *value = read ? handOut(*e, backingToPlatform(*e, *name, std::move(*read))) : nullptr;
  return kAXErrorSuccess;
}

AXError AXUIElementSetAttributeValue(AXUIElementRef element, CFStringRef attribute,
                                     CFTypeRef value) {
  AXElementObject* e = elementOf(element);
  std::optional<std::string> name = nameOf(attribute);
  if (e == nullptr || !name || value == nullptr || e->systemWide) return kAXErrorIllegalArgument;
  std::optional<AXValue> given = valueFromObject(value);
  if (!given) return kAXErrorIllegalArgument;
  return static_cast<AXError>(e->backing.accessibility.setAttributeValue(
      e->element, *name, platformToBacking(*e, *name, std::move(*given))));
}

AXError AXUIElementIsAttributeSettable(AXUIElementRef element, CFStringRef attribute,
                                       Boolean* settable) {
  AXElementObject* e = elementOf(element);
  std::optional<std::string> name = nameOf(attribute);
  if (e == nullptr || !name || settable == nullptr || e->systemWide) {
    return kAXErrorIllegalArgument;
  }
  bool flag = false;
  const AXResult result = e->backing.accessibility.isAttributeSettable(e->element, *name, flag);
  if (result == kAXSuccess) *settable = flag;
  return static_cast<AXError>(result);
}

AXError AXUIElementCopyActionNames(AXUIElementRef element, CFArrayRef* names) {
  AXElementObject* e = elementOf(element);
  if (e == nullptr || names == nullptr || e->systemWide) return kAXErrorIllegalArgument;
  std::optional<AXValue> read;
  const AXResult result = e->backing.accessibility.copyActionNames(e->element, read);
  if (result != kAXSuccess) return static_cast<AXError>(result);
  // Guess: an element with no actions gives an empty list rather than NULL.
  *names = static_cast<CFArrayRef>(handOut(*e, read ? *read : AXValue(AXValue::List{})));
  return kAXErrorSuccess;
}

AXError AXUIElementPerformAction(AXUIElementRef element, CFStringRef action) {
  AXElementObject* e = elementOf(element);
  std::optional<std::string> name = nameOf(action);
  if (e == nullptr || !name || e->systemWide) return kAXErrorIllegalArgument;
  return static_cast<AXError>(e->backing.accessibility.performAction(e->element, *name));
}

AXError AXUIElementCopyParameterizedAttributeValue(AXUIElementRef element,
                                                   CFStringRef parameterizedAttribute,
                                                   CFTypeRef parameter, CFTypeRef* result) {
  AXElementObject* e = elementOf(element);
  std::optional<std::string> name = nameOf(parameterizedAttribute);
  if (e == nullptr || !name || parameter == nullptr || result == nullptr || e->systemWide) {
    return kAXErrorIllegalArgument;
  }
  std::optional<AXValue> given = valueFromObject(parameter);
  if (!given) return kAXErrorIllegalArgument;
  std::optional<AXValue> read;
  const AXResult code = e->backing.accessibility.copyParameterizedAttributeValue(
      e->element, *name, platformToBacking(*e, *name, std::move(*given)), read);
  if (code != kAXSuccess) return static_cast<AXError>(code);
  *result = read ? handOut(*e, *read) : nullptr;
  return kAXErrorSuccess;
}

CFTypeID AXValueGetTypeID(void) { return kAXValueType; }

AXValueRef AXValueCreate(AXValueType theType, const void* valuePtr) {
  if (valuePtr == nullptr) return nullptr;
  size_t size = 0;
  switch (theType) {
    case kAXValueTypeCGPoint:
      size = sizeof(CGPoint);
      break;
    case kAXValueTypeCGSize:
      size = sizeof(CGSize);
      break;
    case kAXValueTypeCGRect:
      size = sizeof(CGRect);
      break;
    case kAXValueTypeCFRange:
      size = sizeof(CFRange);
      break;
    case kAXValueTypeAXError:
      size = sizeof(AXError);
      break;
    default:
      return nullptr;
  }
  return static_cast<AXValueRef>(adopt(new AXValueObject(theType, valuePtr, size)));
}

AXValueType AXValueGetType(AXValueRef value) {
  return liveAs<AXValueObject>(value, kAXValueType, "AXValueGetType").valueType;
}

// Copies the value out only when it is of the type asked for.
Boolean AXValueGetValue(AXValueRef value, AXValueType theType, void* valuePtr) {
  const auto& v = liveAs<AXValueObject>(value, kAXValueType, "AXValueGetValue");
  if (v.valueType != theType || valuePtr == nullptr) return false;
  std::memcpy(valuePtr, v.payload, v.size);
  return true;
}

}  // extern "C"
