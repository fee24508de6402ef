// A streamed event log hands every entry on as it is made and keeps none of them.
#include "platform/sim/event_log.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"

namespace quelt {
namespace {

using nlohmann::json;

void clickTwice(SimDesktop& desktop) {
  Platform& p = desktop.platform();
  for (int i = 0; i < 2; ++i) {
    p.events.post(*p.events.createMouseEvent(EventType::leftMouseDown, {1, 2}, MouseButton::left));
    p.clock.sleepMicroseconds(50'000);
    p.events.post(*p.events.createMouseEvent(EventType::leftMouseUp, {1, 2}, MouseButton::left));
  }
}

TEST(EventLog, AStreamedLogWritesTheSameEntriesAndKeepsNone) {
  auto kept = SimDesktop::fromText("{}");
  clickTwice(*kept);

  auto streamed = SimDesktop::fromText("{}");
  std::vector<json> written;
  streamed->streamEvents([&written](const json& entry) { written.push_back(entry); });
  clickTwice(*streamed);

  EXPECT_EQ(written, kept->events());
  EXPECT_EQ(written.size(), 4u);
  EXPECT_TRUE(streamed->events().empty());
}

}  // namespace
}  // namespace quelt
