/*
 * Checks that simulated time moves only by the requested pauses, and that timeline changes show up
 * exactly when due, by stepping the clock and reading the desktop after each step.
 */
#include "platform/sim/sim_clock.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"

namespace quelt {
namespace {

TEST(SimClock, StartsAtTheFilesTimeAndAdvancesByExactlyEachPause) {
  auto desktop = SimDesktop::fromText(R"({"clock": {"start": "2026-01-01T00:00:00Z"}})");
  Clock& clock = desktop->platform().clock;
  EXPECT_EQ(clock.now(), 1767225600.0);
  clock.sleepMicroseconds(12'000);
  clock.sleepMicroseconds(500);
  // 12,000 and 500 microseconds make 0.0125 seconds, a fraction a double cannot hold exactly,
  // hence the tolerant comparison.
  EXPECT_DOUBLE_EQ(clock.now(), 1767225600.0125);
  EXPECT_EQ(desktop->elapsedMs(), 12.5);
}

TEST(SimClock, TimelineChangesHappenOnceTheirTimeHasCome) {
  // Two changes of one attribute due at the same time apply in file order, after an earlier
  // one listed later; a frontmost change replaces only the sources it names.
  auto desktop = SimDesktop::fromText(R"({
    "applications": [{"pid": 1, "element": {"label": "w", "title": "Loading"}},
                     {"pid": 2, "element": {}}],
    "frontmost": {"windowList": [{"kCGWindowLayer": 0, "kCGWindowOwnerPID": 1}]},
    "timeline": [
      {"atMs": 3000, "changes": [{"set": {"element": "w", "attribute": "AXTitle", "value": "A"}},
                                 {"set": {"element": "w", "attribute": "AXTitle", "value": "B"}}]},
      {"atMs": 1000, "changes": [{"remove": {"element": "w", "attribute": "AXTitle"}},
                                 {"frontmost": {"workspace": 2}, "afterMs": 500}]}]})");
  Platform& p = desktop->platform();
  auto title = [&] {
    auto v = desktop->attribute("w", "AXTitle");
    return v ? *v->get<std::string>() : "<absent>";
  };
  EXPECT_EQ(title(), "Loading");
  // One microsecond short of the removal at 1000 ms; the next pause reaches it exactly.
  p.clock.sleepMicroseconds(999'999);
  EXPECT_EQ(title(), "Loading");
  p.clock.sleepMicroseconds(1);
  EXPECT_EQ(title(), "<absent>");
  EXPECT_EQ(p.workspace.frontmostApplication()->processIdentifier, 1);
  // Reaches 1,500,000 microseconds, the group's 1000 ms plus the change's own 500.
  p.clock.sleepMicroseconds(500'000);
  EXPECT_EQ(p.workspace.frontmostApplication()->processIdentifier, 2);
  // The window list was not named in the change, so it must still be there.
  EXPECT_TRUE(p.workspace.onScreenWindowList());
  // Passes 3000 ms in one step; A and B both apply, and B, listed last, stays.
  p.clock.sleepMicroseconds(5'000'000);
  EXPECT_EQ(title(), "B");
}

}  // namespace
}  // namespace quelt
