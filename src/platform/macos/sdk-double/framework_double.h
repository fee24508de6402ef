// A double of the Apple frameworks the macOS backend's C++ half calls (CoreFoundation,
// ApplicationServices' accessibility API, CoreGraphics' events, displays and window list, the
// Text Input Source services and CFPreferences), so that those backend files run on Linux.
//
// Test code only: built beside the compile-check's stand-in declarations (../sdk-check), never
// into the product. It models documented behaviour only, written by us from Apple's reference
// documentation and our own fact sheet of it; where the documentation
// leaves a behaviour open, the comment at that place says the behaviour is a guess. What a
// real framework does beyond that is not shown here.
//
// Underneath, the double serves another platform (the simulated desktop): accessibility reads,
// events, displays, the window list and input sources are answered by that platform's
// services, bound with BackingScope.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

namespace quelt::framework_double {

// The services the double answers from.
struct Backing {
  Accessibility& accessibility;
  Events& events;
  Display& display;
  Workspace& workspace;
  InputSources& inputSources;
};

// While it lives, calls that name no object of their own (AXUIElementCreateApplication,
// CGEventCreate..., CGMainDisplayID, TISCreateInputSourceList ...) are answered by backing.
// Scopes nest; objects made under one keep answering from it.
class BackingScope {
 public:
  explicit BackingScope(Backing& backing);
  ~BackingScope();
  BackingScope(const BackingScope&) = delete;
  BackingScope& operator=(const BackingScope&) = delete;

 private:
  Backing& backing_;
};

// The ledger of live CoreFoundation objects: every object the double made and has not yet
// freed, constants and the boolean singletons left out (they are never freed).
size_t liveObjectCount();
// One line per live object: its type, serial number and the label current when it was made.
std::string describeLiveObjects(size_t atMost = 20);
// Objects made from now on carry this label (the request being answered), which the ledger's
// and the over-release reports name.
void setObjectLabel(std::string label);

// Faults seeded on purpose, so that the ledger's self-test can show it catches them.
enum class SeededFault {
  none,
  // The next successful attribute read keeps one reference too many to its value.
  leak,
  // The next successful read of a list releases one reference of its first item too many,
  // as a caller that released a Get result would.
  overRelease,
};
void seedFault(SeededFault fault);

// Turns of the run loop (CFRunLoopRunInMode), and those made with no autorelease pool pushed:
// whatever a source autoreleases during such a turn is never released.
struct RunLoopCounts {
  int64_t turns = 0;
  int64_t turnsWithoutPool = 0;
};
RunLoopCounts runLoopCounts();

// When CFStringGetCStringPtr lends a pointer. The documentation allows NULL at any time; by
// default the double lends on every other call (for text that is all ASCII), so that callers'
// both paths run; tests choose one path with always or never.
enum class CStringLending { alternate, always, never };
void setCStringLending(CStringLending lending);

// The last range value the backend passed to AXUIElementSetAttributeValue for
// "AXSelectedTextRange" or as the parameter of "AXBoundsForRange", in the platform's units
// (UTF-16 code units), before the double converted it to the backing's characters.
struct PlatformRange {
  int64_t location = -1;
  int64_t length = -1;
};
PlatformRange lastPlatformRange();

}  // namespace quelt::framework_double
