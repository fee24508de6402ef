// The Text Input Source services and CFPreferences over the backing's input sources.
#include "platform/macos/sdk-double/platform_types.h"
#include "platform/macos/sdk-double/value_bridge.h"

namespace quelt::framework_double {
namespace {

struct FilterWalk {
  InputSourceFilter filter;
  bool unmodelled = false;
};

bool booleanValue(const void* value, bool& out) {
  const auto object = static_cast<CFTypeRef>(value);
  if (CFGetTypeID(object) != kBooleanType) return false;
  out = CFBooleanGetValue(static_cast<CFBooleanRef>(object));
  return true;
}

void addToFilter(const void* key, const void* value, void* context) {
  auto& walk = *static_cast<FilterWalk*>(context);
  const auto name = static_cast<CFStringRef>(key);
  const auto text = static_cast<CFTypeRef>(value);
  bool flag = false;
  if (CFEqual(name, kTISPropertyInputSourceCategory) && CFGetTypeID(text) == kStringType) {
    walk.filter.category = utf8Of(static_cast<CFStringRef>(text));
  } else if (CFEqual(name, kTISPropertyInputSourceType) && CFGetTypeID(text) == kStringType) {
    walk.filter.type = utf8Of(static_cast<CFStringRef>(text));
  } else if (CFEqual(name, kTISPropertyInputSourceIsASCIICapable) && booleanValue(value, flag)) {
    walk.filter.asciiCapable = flag;
  } else if (CFEqual(name, kTISPropertyInputSourceIsEnabled) && booleanValue(value, flag)) {
    walk.filter.enabled = flag;
  } else if (CFEqual(name, kTISPropertyInputSourceIsSelectCapable) && booleanValue(value, flag)) {
    walk.filter.selectCapable = flag;
  } else {
    walk.unmodelled = true;
  }
}

}  // namespace
}  // namespace quelt::framework_double

using namespace quelt;
using namespace quelt::framework_double;

extern "C" {

// Documented as string constants; their values are their names without the k (a guess that
// only matters to a reader of the strings, which the backend is not).
const CFStringRef kTISPropertyInputSourceCategory =
    constantString("TISPropertyInputSourceCategory");
const CFStringRef kTISPropertyInputSourceType = constantString("TISPropertyInputSourceType");
const CFStringRef kTISPropertyInputSourceIsASCIICapable =
    constantString("TISPropertyInputSourceIsASCIICapable");
const CFStringRef kTISPropertyInputSourceIsEnabled =
    constantString("TISPropertyInputSourceIsEnabled");
const CFStringRef kTISPropertyInputSourceIsSelectCapable =
    constantString("TISPropertyInputSourceIsSelectCapable");
const CFStringRef kTISPropertyInputSourceID = constantString("TISPropertyInputSourceID");
const CFStringRef kTISCategoryKeyboardInputSource =
    constantString("TISCategoryKeyboardInputSource");
const CFStringRef kTISTypeKeyboardLayout = constantString("TISTypeKeyboardLayout");
const CFStringRef kTISTypeKeyboardInputMode = constantString("TISTypeKeyboardInputMode");
const CFStringRef kCFPreferencesCurrentUser = constantString("kCFPreferencesCurrentUser");
const CFStringRef kCFPreferencesAnyHost = constantString("kCFPreferencesAnyHost");

CFTypeID TISInputSourceGetTypeID(void) { return kInputSourceType; }

// A +1 list of the sources that have every property the dictionary names (NULL: every
// source, or only the enabled ones without includeAllInstalled).
CFArrayRef TISCreateInputSourceList(CFDictionaryRef properties, Boolean includeAllInstalled) {
  Backing& backing = currentBacking("TISCreateInputSourceList");
  FilterWalk walk;
  if (properties != nullptr) CFDictionaryApplyFunction(properties, addToFilter, &walk);
  // Guess: a property the double does not model is one no source has.
  if (walk.unmodelled) return makeArray({});
  std::optional<std::vector<InputSource>> sources = backing.inputSources.createInputSourceList(
      properties != nullptr ? &walk.filter : nullptr, includeAllInstalled);
  if (!sources) return nullptr;
  std::vector<CFTypeRef> items;
  for (InputSource& source : *sources) {
    items.push_back(adopt(new InputSourceObject(backing, std::move(source))));
  }
  CFArrayRef list = makeArray(items);
  for (CFTypeRef item : items) CFRelease(item);
  return list;
}

// Borrowed from the source. Only the identifier is modelled; other properties give NULL.
void* TISGetInputSourceProperty(TISInputSourceRef inputSource, CFStringRef propertyKey) {
  auto& source =
      liveAs<InputSourceObject>(inputSource, kInputSourceType, "TISGetInputSourceProperty");
  if (propertyKey == nullptr || !CFEqual(propertyKey, kTISPropertyInputSourceID)) return nullptr;
  if (source.identifier == nullptr) {
    std::optional<std::string> id = source.backing.inputSources.inputSourceID(source.source);
    if (!id) return nullptr;
    source.identifier = makeString(*id);
  }
  return const_cast<void*>(static_cast<const void*>(source.identifier));
}

OSStatus TISSelectInputSource(TISInputSourceRef inputSource) {
  auto& source = liveAs<InputSourceObject>(inputSource, kInputSourceType, "TISSelectInputSource");
  return source.backing.inputSources.selectInputSource(source.source);
}

// Only the current user on any host is backed; another user or host has no values (a guess
// at what an unset domain gives, which is documented as NULL).
CFPropertyListRef CFPreferencesCopyValue(CFStringRef key, CFStringRef applicationID,
                                         CFStringRef userName, CFStringRef hostName) {
  Backing& backing = currentBacking("CFPreferencesCopyValue");
  if (key == nullptr || applicationID == nullptr || userName == nullptr || hostName == nullptr) {
    failUsage("CFPreferencesCopyValue", "a NULL argument");
  }
  if (!CFEqual(userName, kCFPreferencesCurrentUser) || !CFEqual(hostName, kCFPreferencesAnyHost)) {
    return nullptr;
  }
  std::optional<std::string> name = utf8Of(key);
  std::optional<std::string> domain = utf8Of(applicationID);
  if (!name || !domain) return nullptr;
  std::optional<nlohmann::json> value = backing.inputSources.copyPreference(*name, *domain);
  if (!value) return nullptr;
  return objectFromJson(*value);
}

}  // extern "C"
