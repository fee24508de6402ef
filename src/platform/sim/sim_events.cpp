/*
 * Creates synthetic input events, logs those that are posted and answers display queries, all
 * against the desktop held by the shared simulator state. An event takes effect only when it is
 * posted; between creation and posting the caller may still set its fields. Posting writes the log
 * entry, remembers where a mouse event put the pointer and, for a wheel event, moves scroll bars
 * in the desktop's nodes. Each override enters the state before it touches the desktop.
 */
#include "platform/sim/sim_events.h"

#include <algorithm>

#include "platform/sim/element_model.h"
#include "platform/sim/sim_state.h"

namespace quelt::sim {
namespace {

// These names are written to the event log as they stand, so changing one changes the log's form.
const char* eventName(EventType type) {
  switch (type) {
    case EventType::leftMouseDown:
      return "leftMouseDown";
    case EventType::leftMouseUp:
      return "leftMouseUp";
    case EventType::rightMouseDown:
      return "rightMouseDown";
    case EventType::rightMouseUp:
      return "rightMouseUp";
    case EventType::mouseMoved:
      return "mouseMoved";
    case EventType::leftMouseDragged:
      return "leftMouseDragged";
    case EventType::keyDown:
      return "keyDown";
    case EventType::keyUp:
      return "keyUp";
    case EventType::scrollWheel:
      return "scrollWheel";
  }
  return "unknown";
}

// Decided by exclusion: a new event type counts as a mouse event until it is listed here, and post
// would then log a button for it and let it move the pointer.
bool isMouse(EventType type) {
  return type != EventType::keyDown && type != EventType::keyUp && type != EventType::scrollWheel;
}

// The right and bottom edges are outside: a rectangle at x 0 with width 300 contains 299.5 but not
// 300. An empty rectangle contains nothing.
bool contains(const Rect& r, Point p) {
  return p.x >= r.origin.x && p.x < r.origin.x + r.size.width && p.y >= r.origin.y &&
         p.y < r.origin.y + r.size.height;
}

bool isScrollBar(const Node& node) {
  const std::string* role = nodeRole(node);
  return role != nullptr && *role == "AXScrollBar";
}

// Fails from the n-th creation on, counting this one.
bool creationFails(int64_t& creations, const std::optional<int64_t>& failFrom) {
  // Counting comes before the test, so the first creation is number 1. With failFrom 3 the first
  // two succeed and the third and later ones fail.
  ++creations;
  return failFrom && creations >= *failFrom;
}

// Moves the bars of one area by the event's deltas, scaled by the content's scrollable range.
void scrollArea(Desktop& desktop, const Node& area, const Rect& areaBounds, double verticalDelta,
                double horizontalDelta) {
  // The content is the largest child that is not a scroll bar; a child without bounds is 0.
  // Of equal ones the earliest counts.
  bool found = false;
  // Stays empty when there is no candidate or the chosen one has no bounds; the extent then falls
  // back to the viewport.
  std::optional<Rect> content;
  double largest = 0;
  for (size_t child : area.children) {
    const Node& c = desktop.nodes[child];
    if (isScrollBar(c)) continue;
    std::optional<Rect> bounds = nodeBounds(c);
    double product = bounds ? bounds->size.width * bounds->size.height : 0;
    // The flag lets the first candidate win even with a product of 0, which is not greater than
    // the initial 0. A child 0 wide and 900 high can thus still supply its height.
    if (!found || product > largest) {
      found = true;
      largest = product;
      content = bounds;
    }
  }
  for (size_t child : area.children) {
    Node& bar = desktop.nodes[child];
    if (!isScrollBar(bar)) continue;
    std::optional<Rect> bounds = nodeBounds(bar);
    auto value = bar.attributes.find("AXValue");
    if (!bounds || value == bar.attributes.end() || !value->second.is<double>()) continue;
    // Orientation comes from the bar's shape alone; a square bar counts as vertical.
    bool vertical = bounds->size.width <= bounds->size.height;
    double viewport = vertical ? areaBounds.size.height : areaBounds.size.width;
    double extent = content ? (vertical ? content->size.height : content->size.width) : viewport;
    // The floor of 1 avoids dividing by zero when the content just fits, and a reversed direction
    // when it is smaller than the viewport.
    double divisor = extent - viewport > 1 ? extent - viewport : 1;
    double delta = vertical ? verticalDelta : horizontalDelta;
    // Subtracting makes a positive delta move the bar toward 0. With content 900 high in a
    // viewport of 500, a delta of -40 takes 0.5 to 0.5 + 40 / 400 = 0.6.
    double moved = *value->second.get<double>() - delta / divisor;
    value->second = std::clamp(moved, 0.0, 1.0);
  }
}

}  // namespace

void wheelScroll(Desktop& desktop, Point point, double verticalDelta, double horizontalDelta) {
  // Scrolling changes attribute values but adds or removes no nodes, so the references into the
  // vector stay valid during the loop.
  for (const Node& area : desktop.nodes) {
    if (!area.wheelScrolls) continue;
    std::optional<Rect> areaBounds = nodeBounds(area);
    if (areaBounds && contains(*areaBounds, point)) {
      scrollArea(desktop, area, *areaBounds, verticalDelta, horizontalDelta);
    }
  }
}

std::optional<InputEvent> SimEvents::createMouseEvent(EventType type, Point position,
                                                      MouseButton button) {
  state_.enter();
  // The creation is counted even when it fails, and each kind has its own counter and threshold.
  if (creationFails(mouseCreations, state_.desktop.eventFailures.mouse)) return std::nullopt;
  return InputEvent::mouse(type, position, button);
}

std::optional<InputEvent> SimEvents::createKeyboardEvent(uint16_t virtualKey, bool keyDown) {
  state_.enter();
  if (creationFails(keyboardCreations, state_.desktop.eventFailures.keyboard)) return std::nullopt;
  return InputEvent::keyboard(virtualKey, keyDown);
}

std::optional<InputEvent> SimEvents::createScrollWheelEvent(int32_t wheel1, int32_t wheel2,
                                                            int32_t wheel3) {
  state_.enter();
  if (creationFails(scrollCreations, state_.desktop.eventFailures.scroll)) return std::nullopt;
  return InputEvent::scrollWheel(wheel1, wheel2, wheel3);
}

void SimEvents::post(const InputEvent& event) {
  state_.enter();
  nlohmann::json entry{{"event", eventName(event.type)}};
  if (event.location) {
    entry["x"] = event.location->x;
    entry["y"] = event.location->y;
  }
  // Optional fields are logged only when set; flags set to 0 still appear.
  if (event.clickState) entry["clickState"] = *event.clickState;
  if (event.flags) entry["flags"] = *event.flags;
  if (isMouse(event.type)) {
    entry["button"] = static_cast<int>(event.button);
    if (event.location) pointer = event.location;
  } else if (event.type == EventType::scrollWheel) {
    entry["wheel1"] = event.wheel1;
    entry["wheel2"] = event.wheel2;
    entry["wheel3"] = event.wheel3;
    // The log shows 0 for an unset point delta, while the scrolling below falls back to the wheel
    // count.
    entry["continuous"] = event.isContinuous.value_or(0);
    entry["pointDelta1"] = event.pointDeltaAxis1.value_or(0);
    entry["pointDelta2"] = event.pointDeltaAxis2.value_or(0);
  } else {
    entry["keyCode"] = event.keyCode;
  }
  state_.record(std::move(entry));

  if (event.type == EventType::scrollWheel) {
    // Without a location of its own the event goes where the pointer is.
    std::optional<Point> at = event.location ? event.location : pointer;
    // With neither a location nor an earlier pointer position, the event is logged but moves
    // nothing.
    if (at) {
      // A point delta that is set wins even when it is 0.
      double vertical = static_cast<double>(event.pointDeltaAxis1.value_or(event.wheel1));
      double horizontal = static_cast<double>(event.pointDeltaAxis2.value_or(event.wheel2));
      wheelScroll(state_.desktop, *at, vertical, horizontal);
    }
  }
}

void SimEvents::warpMouseCursor(Point point) {
  state_.enter();
  pointer = point;
  state_.record({{"warp", {{"x", point.x}, {"y", point.y}}}});
}

uint32_t SimDisplay::mainDisplayID() {
  state_.enter();
  const Screen& screen = state_.desktop.screen;
  // An explicit ID comes first, then the first listed display, then 1.
  if (screen.mainDisplayID) return *screen.mainDisplayID;
  return screen.displays.empty() ? 1 : screen.displays.front().displayID;
}

Rect SimDisplay::mainDisplayBounds() {
  state_.enter();
  return state_.desktop.display;
}

std::optional<std::vector<Rect>> SimDisplay::displayBounds() {
  state_.enter();
  std::vector<Rect> displays{state_.desktop.display};
  displays.insert(displays.end(), state_.desktop.otherDisplays.begin(),
                  state_.desktop.otherDisplays.end());
  return displays;
}

bool SimDisplay::preflightScreenCaptureAccess() {
  state_.enter();
  return state_.desktop.permissions.screenRecording;
}

void SimDisplay::requestScreenCaptureAccess() {
  state_.enter();
  // The prompt is logged on each request, even when access is already granted.
  state_.record({{"prompt", "screenRecording"}});
  if (state_.desktop.permissions.grantOnRequest) {
    state_.desktop.permissions.screenRecording = true;
  }
}

}  // namespace quelt::sim
