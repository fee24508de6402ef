/*
 * Drives simulated input and display queries through the platform interfaces of desktops built
 * from JSON, then checks the event log, the scroll bar values and the permissions. The wheel tests
 * share one helper that creates, fills in and posts an event and another that reads a bar's value
 * by its label. Each test builds its own desktop, so creation counts, pointer position and log
 * start afresh.
 */
#include "platform/sim/sim_events.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"

namespace quelt {
namespace {

using nlohmann::json;

// Mouse creations 1 and 2 succeed and 3 and 4 fail, which shows that the failure lasts. The first
// keyboard creation fails at once, and scroll events, having no threshold, are not affected by the
// other kinds' counts.
TEST(SimEvents, CreationFailsFromTheNthCreationOfThatKindOn) {
  auto desktop = SimDesktop::fromText(R"({"eventFailures": {"mouse": 3, "keyboard": 1}})");
  Events& events = desktop->platform().events;
  EXPECT_TRUE(events.createMouseEvent(EventType::mouseMoved, {1, 2}, MouseButton::left));
  EXPECT_TRUE(events.createMouseEvent(EventType::leftMouseDown, {1, 2}, MouseButton::left));
  EXPECT_FALSE(events.createMouseEvent(EventType::leftMouseUp, {1, 2}, MouseButton::left));
  EXPECT_FALSE(events.createMouseEvent(EventType::leftMouseUp, {1, 2}, MouseButton::left));
  EXPECT_FALSE(events.createKeyboardEvent(0, true));
  EXPECT_TRUE(events.createScrollWheelEvent(1, 2, 0));
}

TEST(SimEvents, PostedEventsAreLoggedInTheEventLogForm) {
  auto desktop = SimDesktop::fromText("{}");
  Platform& p = desktop->platform();
  auto down = p.events.createMouseEvent(EventType::rightMouseDown, {10.5, 20}, MouseButton::right);
  // Fields must be set before posting, because post builds the log entry from the event as it is
  // then.
  down->setIntegerField(EventField::mouseEventClickState, 1);
  p.events.post(*down);
  auto key = p.events.createKeyboardEvent(8, false);
  key->setFlags(0);
  // The sleep advances the simulated clock: 12'000 microseconds show up as "t": 12 in this entry
  // and the two after it.
  p.clock.sleepMicroseconds(12'000);
  p.events.post(*key);
  p.events.warpMouseCursor({3, 4});
  // This event gets no location, so its entry has no x or y although the warp has placed the
  // pointer.
  auto wheel = p.events.createScrollWheelEvent(-120, 0, 0);
  wheel->setIntegerField(EventField::scrollWheelEventIsContinuous, 1);
  wheel->setIntegerField(EventField::scrollWheelEventPointDeltaAxis1, -120);
  p.events.post(*wheel);

  const auto& log = desktop->events();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], json::parse(R"({"t": 0, "event": "rightMouseDown", "x": 10.5, "y": 20,
                                    "button": 1, "clickState": 1})"));
  EXPECT_EQ(log[1], json::parse(R"({"t": 12, "event": "keyUp", "keyCode": 8, "flags": 0})"));
  EXPECT_EQ(log[2], json::parse(R"({"t": 12, "warp": {"x": 3, "y": 4}})"));
  EXPECT_EQ(log[3], json::parse(R"({"t": 12, "event": "scrollWheel", "wheel1": -120,
                                    "wheel2": 0, "wheel3": 0, "continuous": 1,
                                    "pointDelta1": -120, "pointDelta2": 0})"));
  // JSON comparison ignores spacing and key order, so the printed line is compared as text.
  EXPECT_EQ(eventLogLine(log[2]), R"({"t":12,"warp":{"x":3,"y":4}})");
}

// A scroll area 500 high over content 900 high (a range of 400 points), with a vertical and
// a horizontal bar; a second area elsewhere.
const char* kScrolling = R"({"applications": [{"pid": 3, "element": {"children": [
  {"role": "AXScrollArea", "wheelScrolls": true, "frame": [0, 0, 300, 500], "children": [
    {"role": "AXGroup", "frame": [0, 0, 200, 100]},
    {"role": "AXGroup", "frame": [0, 0, 300, 900]},
    {"label": "v", "role": "AXScrollBar", "frame": [290, 0, 10, 500], "value": 0.5},
    {"label": "h", "role": "AXScrollBar", "frame": [0, 490, 300, 10], "value": 0}]},
  {"role": "AXScrollArea", "wheelScrolls": true, "frame": [400, 0, 100, 100], "children": [
    {"label": "other", "role": "AXScrollBar", "frame": [490, 0, 10, 100], "value": 0.5}]}
  ]}}]})";

// The label must name an element whose AXValue holds a double, since both results are dereferenced
// directly.
double value(SimDesktop& desktop, const char* label) {
  return *desktop.attribute(label, "AXValue")->get<double>();
}

// The same numbers serve as wheel counts and point deltas. Without a point, the location stays
// unset and post has to use the pointer.
void postWheel(Events& events, std::optional<Point> at, int64_t vertical, int64_t horizontal) {
  auto wheel = events.createScrollWheelEvent(static_cast<int32_t>(vertical),
                                             static_cast<int32_t>(horizontal), 0);
  if (at) wheel->setLocation(*at);
  wheel->setIntegerField(EventField::scrollWheelEventPointDeltaAxis1, vertical);
  wheel->setIntegerField(EventField::scrollWheelEventPointDeltaAxis2, horizontal);
  events.post(*wheel);
}

TEST(SimEvents, WheelMovesTheScrollBarsOfTheAreaUnderIt) {
  auto desktop = SimDesktop::fromText(kScrolling);
  Events& events = desktop->platform().events;
  postWheel(events, Point{150, 250}, -40, 0);  // 40 points down: 40 / 400 of the range
  // The 300 by 900 group counts as the content because its area beats that of the 200 by 100
  // group. With the smaller one the divisor would be 1 and the bar would jump to the end.
  EXPECT_DOUBLE_EQ(value(*desktop, "v"), 0.6);
  EXPECT_EQ(value(*desktop, "h"), 0);
  EXPECT_EQ(value(*desktop, "other"), 0.5);
  // Vertically 0.6 + 800 / 400 = 2.6 is clamped to 1. Horizontally the content is as wide as the
  // area, so the divisor is 1 and 0 - 30 is clamped to 0.
  postWheel(events, Point{150, 250}, -800, 30);  // clamped at both ends
  EXPECT_EQ(value(*desktop, "v"), 1);
  EXPECT_EQ(value(*desktop, "h"), 0);
  // The area spans x 0 to 300 with its right edge excluded; a hit would have moved the bar to 0.9.
  postWheel(events, Point{300, 250}, 40, 0);  // just outside: nothing moves
  EXPECT_EQ(value(*desktop, "v"), 1);
}

TEST(SimEvents, WheelMovesEveryAreaUnderItNestedOnesIncluded) {
  auto desktop = SimDesktop::fromText(R"({"applications": [{"pid": 3, "element": {"children": [
    {"role": "AXScrollArea", "wheelScrolls": true, "frame": [0, 0, 300, 500], "children": [
      {"role": "AXGroup", "frame": [0, 0, 300, 900]},
      {"label": "outer", "role": "AXScrollBar", "frame": [290, 0, 10, 500], "value": 0.5},
      {"role": "AXScrollArea", "wheelScrolls": true, "frame": [0, 0, 200, 100], "children": [
        {"role": "AXGroup", "frame": [0, 0, 200, 300]},
        {"label": "inner", "role": "AXScrollBar", "frame": [190, 0, 10, 100], "value": 0.5}]}]}
    ]}}]})");
  // The inner area is also a child of the outer one and so a candidate for its content, but its
  // 20000 loses to the group's 270000.
  postWheel(desktop->platform().events, Point{50, 50}, -40, 0);
  EXPECT_DOUBLE_EQ(value(*desktop, "outer"), 0.6);               // 40 / 400
  EXPECT_DOUBLE_EQ(value(*desktop, "inner"), 0.7);               // 40 / 200
  postWheel(desktop->platform().events, Point{50, 250}, 40, 0);  // outside the inner area
  EXPECT_DOUBLE_EQ(value(*desktop, "outer"), 0.5);
  EXPECT_DOUBLE_EQ(value(*desktop, "inner"), 0.7);
}

TEST(SimEvents, WheelWithoutLocationGoesWhereThePointerIs) {
  auto desktop = SimDesktop::fromText(kScrolling);
  Events& events = desktop->platform().events;
  postWheel(events, std::nullopt, 10, 0);  // no pointer position yet
  EXPECT_EQ(value(*desktop, "other"), 0.5);
  // The warp puts the pointer in the second area, which covers x 400 to 500, so the next event
  // without a location scrolls there.
  events.warpMouseCursor({450, 50});
  postWheel(events, std::nullopt, 10, 0);  // no content: the delta moves the bar unscaled
  // 0.5 - 10 / 1 = -9.5, clamped to 0.
  EXPECT_EQ(value(*desktop, "other"), 0);
  // The pointer position used for scrolling is not copied into the log entry.
  EXPECT_FALSE(desktop->events().back().contains("x"));
}

TEST(SimDisplay, PromptsAreLoggedEveryTimeAndGrantOnlyWhenScripted) {
  for (bool grant : {false, true}) {
    auto desktop = SimDesktop::fromJson(
        {{"permissions",
          {{"accessibility", false}, {"screenRecording", false}, {"grantOnRequest", grant}}}});
    Platform& p = desktop->platform();
    p.accessibility.promptForTrust();
    p.display.requestScreenCaptureAccess();
    // The repeated request checks that a prompt is logged again even after the first one granted
    // access.
    p.display.requestScreenCaptureAccess();
    EXPECT_EQ(p.accessibility.isProcessTrusted(), grant);
    EXPECT_EQ(p.display.preflightScreenCaptureAccess(), grant);
    // One accessibility prompt and two screen recording prompts, whether or not they grant
    // anything.
    ASSERT_EQ(desktop->events().size(), 3u);
    EXPECT_EQ(desktop->events()[0], json::parse(R"({"t": 0, "prompt": "accessibility"})"));
    EXPECT_EQ(desktop->events()[2], json::parse(R"({"t": 0, "prompt": "screenRecording"})"));
  }
}

TEST(SimDisplay, MainDisplayDefaults) {
  auto desktop = SimDesktop::fromText("{}");
  EXPECT_EQ(desktop->platform().display.mainDisplayID(), 1u);
  Rect bounds = desktop->platform().display.mainDisplayBounds();
  EXPECT_EQ(bounds.size.width, 1440);
  EXPECT_EQ(bounds.size.height, 900);
  // The ID comes from the first listed display, while the bounds come from the separate "display"
  // key.
  auto listed = SimDesktop::fromText(R"({"display": {"x": 10},
    "screen": {"displays": [{"displayID": 7, "width": 1, "height": 1}]}})");
  EXPECT_EQ(listed->platform().display.mainDisplayID(), 7u);
  EXPECT_EQ(listed->platform().display.mainDisplayBounds().origin.x, 10);
}

}  // namespace
}  // namespace quelt
