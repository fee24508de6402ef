// Quartz events, displays and the window list over the backing's events, display and
// workspace.
#include "platform/macos/sdk-double/platform_types.h"
#include "platform/macos/sdk-double/value_bridge.h"

namespace quelt::framework_double {
namespace {

// Displays other than the main one have ids of ours from here on.
constexpr CGDirectDisplayID kOtherDisplayBase = 0x4000;
// The documented generic failure (kCGErrorFailure).
constexpr CGError kFailure = static_cast<CGError>(1000);

EventObject& eventOf(CGEventRef event, const char* function) {
  return liveAs<EventObject>(event, kEventType, function);
}

CGEventRef eventObject(Backing& backing, std::optional<InputEvent> made) {
  if (!made) return nullptr;
  return static_cast<CGEventRef>(const_cast<void*>(adopt(new EventObject(backing, *made))));
}

std::optional<EventType> mouseType(CGEventType type) {
  switch (type) {
    case kCGEventLeftMouseDown:
      return EventType::leftMouseDown;
    case kCGEventLeftMouseUp:
      return EventType::leftMouseUp;
    case kCGEventRightMouseDown:
      return EventType::rightMouseDown;
    case kCGEventRightMouseUp:
      return EventType::rightMouseUp;
    case kCGEventMouseMoved:
      return EventType::mouseMoved;
    case kCGEventLeftMouseDragged:
      return EventType::leftMouseDragged;
    default:
      return std::nullopt;
  }
}

CGRect cgRect(const Rect& rect) {
  return CGRect{{rect.origin.x, rect.origin.y}, {rect.size.width, rect.size.height}};
}

bool numberIn(CFDictionaryRef dictionary, const char* key, CGFloat& out) {
  CFStringRef name = makeString(key);
  const auto value = static_cast<CFTypeRef>(CFDictionaryGetValue(dictionary, name));
  CFRelease(name);
  if (value == nullptr || CFGetTypeID(value) != kNumberType) return false;
  double number = 0;
  CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &number);
  out = number;
  return true;
}

}  // namespace
}  // namespace quelt::framework_double

using namespace quelt;
using namespace quelt::framework_double;

extern "C" {

// Documented as string constants whose values are their names.
const CFStringRef kCGWindowLayer = constantString("kCGWindowLayer");
const CFStringRef kCGWindowOwnerPID = constantString("kCGWindowOwnerPID");
const CFStringRef kCGWindowNumber = constantString("kCGWindowNumber");
const CFStringRef kCGWindowOwnerName = constantString("kCGWindowOwnerName");
const CFStringRef kCGWindowAlpha = constantString("kCGWindowAlpha");
const CFStringRef kCGWindowBounds = constantString("kCGWindowBounds");

// Only events with no event source are modelled, the kind the backend makes.
CGEventRef CGEventCreateMouseEvent(CGEventSourceRef source, CGEventType mouseType,
                                   CGPoint mouseCursorPosition, CGMouseButton mouseButton) {
  if (source != nullptr) failUsage("CGEventCreateMouseEvent", "an event source");
  Backing& backing = currentBacking("CGEventCreateMouseEvent");
  std::optional<EventType> type = framework_double::mouseType(mouseType);
  if (!type || (mouseButton != kCGMouseButtonLeft && mouseButton != kCGMouseButtonRight)) {
    return nullptr;  // guess: types and buttons the backend never makes give no event
  }
  return eventObject(
      backing, backing.events.createMouseEvent(
                   *type, Point{mouseCursorPosition.x, mouseCursorPosition.y},
                   mouseButton == kCGMouseButtonLeft ? MouseButton::left : MouseButton::right));
}

CGEventRef CGEventCreateKeyboardEvent(CGEventSourceRef source, CGKeyCode virtualKey, bool keyDown) {
  if (source != nullptr) failUsage("CGEventCreateKeyboardEvent", "an event source");
  Backing& backing = currentBacking("CGEventCreateKeyboardEvent");
  return eventObject(backing, backing.events.createKeyboardEvent(virtualKey, keyDown));
}

// Pixel units with two wheels is the backing's one kind of scroll event.
CGEventRef CGEventCreateScrollWheelEvent2(CGEventSourceRef source, CGScrollEventUnit units,
                                          uint32_t wheelCount, int32_t wheel1, int32_t wheel2,
                                          int32_t wheel3) {
  if (source != nullptr) failUsage("CGEventCreateScrollWheelEvent2", "an event source");
  if (units != kCGScrollEventUnitPixel || wheelCount != 2) {
    failUsage("CGEventCreateScrollWheelEvent2", "a unit or wheel count not modelled");
  }
  Backing& backing = currentBacking("CGEventCreateScrollWheelEvent2");
  return eventObject(backing, backing.events.createScrollWheelEvent(wheel1, wheel2, wheel3));
}

// Fields the backend does not set are not modelled and are refused loudly.
void CGEventSetIntegerValueField(CGEventRef event, CGEventField field, int64_t value) {
  EventObject& e = eventOf(event, "CGEventSetIntegerValueField");
  switch (field) {
    case kCGMouseEventClickState:
      e.event.setIntegerField(EventField::mouseEventClickState, value);
      return;
    case kCGScrollWheelEventIsContinuous:
      e.event.setIntegerField(EventField::scrollWheelEventIsContinuous, value);
      return;
    case kCGScrollWheelEventPointDeltaAxis1:
      e.event.setIntegerField(EventField::scrollWheelEventPointDeltaAxis1, value);
      return;
    case kCGScrollWheelEventPointDeltaAxis2:
      e.event.setIntegerField(EventField::scrollWheelEventPointDeltaAxis2, value);
      return;
  }
  failUsage("CGEventSetIntegerValueField", "a field not modelled");
}

void CGEventSetFlags(CGEventRef event, CGEventFlags flags) {
  eventOf(event, "CGEventSetFlags").event.setFlags(flags);
}

void CGEventSetLocation(CGEventRef event, CGPoint location) {
  eventOf(event, "CGEventSetLocation").event.setLocation(Point{location.x, location.y});
}

// Posting does not consume the event: the caller still releases it (documented).
void CGEventPost(CGEventTapLocation tap, CGEventRef event) {
  EventObject& e = eventOf(event, "CGEventPost");
  if (tap != kCGHIDEventTap) failUsage("CGEventPost", "a tap other than the HID tap");
  e.backing.events.post(e.event);
}

CGError CGWarpMouseCursorPosition(CGPoint newCursorPosition) {
  currentBacking("CGWarpMouseCursorPosition")
      .events.warpMouseCursor(Point{newCursorPosition.x, newCursorPosition.y});
  return kCGErrorSuccess;
}

CGDirectDisplayID CGMainDisplayID(void) {
  return currentBacking("CGMainDisplayID").display.mainDisplayID();
}

// Guess: an id that names no display gives the zero rectangle.
CGRect CGDisplayBounds(CGDirectDisplayID display) {
  Backing& backing = currentBacking("CGDisplayBounds");
  if (display == backing.display.mainDisplayID()) {
    return cgRect(backing.display.mainDisplayBounds());
  }
  std::optional<std::vector<Rect>> displays = backing.display.displayBounds();
  if (displays && display > kOtherDisplayBase && display - kOtherDisplayBase < displays->size()) {
    return cgRect((*displays)[display - kOtherDisplayBase]);
  }
  return CGRect{};
}

// The backing lists the main display first; the others get ids of ours after it. A backing
// that cannot tell its displays makes the call fail.
CGError CGGetActiveDisplayList(uint32_t maxDisplays, CGDirectDisplayID* activeDisplays,
                               uint32_t* displayCount) {
  Backing& backing = currentBacking("CGGetActiveDisplayList");
  if (displayCount == nullptr) return static_cast<CGError>(1001);  // kCGErrorIllegalArgument
  std::optional<std::vector<Rect>> displays = backing.display.displayBounds();
  if (!displays) return kFailure;
  const auto count = static_cast<uint32_t>(displays->size());
  if (activeDisplays == nullptr) {
    *displayCount = count;
    return kCGErrorSuccess;
  }
  uint32_t written = 0;
  for (uint32_t i = 0; i < count && written < maxDisplays; ++i) {
    activeDisplays[written++] = i == 0 ? backing.display.mainDisplayID() : kOtherDisplayBase + i;
  }
  *displayCount = written;
  return kCGErrorSuccess;
}

bool CGPreflightScreenCaptureAccess(void) {
  return currentBacking("CGPreflightScreenCaptureAccess").display.preflightScreenCaptureAccess();
}

bool CGRequestScreenCaptureAccess(void) {
  Backing& backing = currentBacking("CGRequestScreenCaptureAccess");
  backing.display.requestScreenCaptureAccess();
  return backing.display.preflightScreenCaptureAccess();
}

// The dictionary form of a rectangle: numbers under "X", "Y", "Width" and "Height".
bool CGRectMakeWithDictionaryRepresentation(CFDictionaryRef dict, CGRect* rect) {
  if (dict == nullptr || rect == nullptr) return false;
  liveAs<DictionaryObject>(dict, kDictionaryType, "CGRectMakeWithDictionaryRepresentation");
  CGRect made{};
  if (!numberIn(dict, "X", made.origin.x) || !numberIn(dict, "Y", made.origin.y) ||
      !numberIn(dict, "Width", made.size.width) || !numberIn(dict, "Height", made.size.height)) {
    return false;
  }
  *rect = made;
  return true;
}

// Only the on-screen list without desktop elements is backed, the one the backend asks for.
// Each window is a dictionary under the documented keys: integers for the layer, owner and
// window number (as the window server gives them), a double for the alpha and the bounds in
// their dictionary form.
CFArrayRef CGWindowListCopyWindowInfo(CGWindowListOption option, CGWindowID relativeToWindow) {
  Backing& backing = currentBacking("CGWindowListCopyWindowInfo");
  if (option != (kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements) ||
      relativeToWindow != kCGNullWindowID) {
    failUsage("CGWindowListCopyWindowInfo", "a list not modelled");
  }
  std::optional<std::vector<ScreenWindow>> windows = backing.workspace.onScreenWindowList();
  if (!windows) return nullptr;
  std::vector<CFTypeRef> items;
  for (const ScreenWindow& window : *windows) {
    CFMutableDictionaryRef entry = makeDictionary();
    const auto put = [&](CFStringRef key, CFTypeRef value) {
      CFDictionarySetValue(entry, key, value);
      CFRelease(value);
    };
    if (window.layer) put(kCGWindowLayer, makeInteger(*window.layer));
    if (window.ownerPid) put(kCGWindowOwnerPID, makeInteger(*window.ownerPid));
    if (window.windowNumber) put(kCGWindowNumber, makeInteger(*window.windowNumber));
    if (window.alpha) put(kCGWindowAlpha, makeReal(*window.alpha));
    if (window.bounds) {
      const Rect& r = *window.bounds;
      put(kCGWindowBounds, objectFromJson({{"X", r.origin.x},
                                           {"Y", r.origin.y},
                                           {"Width", r.size.width},
                                           {"Height", r.size.height}}));
    }
    items.push_back(entry);
  }
  CFArrayRef list = makeArray(items);
  for (CFTypeRef item : items) CFRelease(item);
  return list;
}

}  // extern "C"
