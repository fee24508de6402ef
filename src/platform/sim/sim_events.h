// Synthetic input and the display of the simulated desktop. Posted events and pointer warps
// are recorded in the event log; a wheel event over a "wheelScrolls" area moves its scroll
// bars.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/events.h"
#include "platform/sim/desktop_model.h"

namespace quelt {
class SimState;
}

namespace quelt::sim {

// Moves the scroll bars of every "wheelScrolls" area containing point, nested ones included.
// The deltas are the event's point deltas: positive toward the start of the content.
void wheelScroll(Desktop& desktop, Point point, double verticalDelta, double horizontalDelta);

class SimEvents : public Events {
 public:
  explicit SimEvents(SimState& state) : state_(state) {}

  std::optional<InputEvent> createMouseEvent(EventType type, Point position,
                                             MouseButton button) override;
  std::optional<InputEvent> createKeyboardEvent(uint16_t virtualKey, bool keyDown) override;
  std::optional<InputEvent> createScrollWheelEvent(int32_t wheel1, int32_t wheel2,
                                                   int32_t wheel3) override;
  void post(const InputEvent& event) override;
  void warpMouseCursor(Point point) override;

  // Creations so far, failed ones included.
  int64_t mouseCreations = 0;
  int64_t keyboardCreations = 0;
  int64_t scrollCreations = 0;
  // Where the last warp or mouse event put the pointer; nothing before the first.
  std::optional<Point> pointer;

 private:
  SimState& state_;
};

class SimDisplay : public Display {
 public:
  explicit SimDisplay(SimState& state) : state_(state) {}

  uint32_t mainDisplayID() override;
  Rect mainDisplayBounds() override;
  // The main display first, then the others.
  std::optional<std::vector<Rect>> displayBounds() override;
  bool preflightScreenCaptureAccess() override;
  void requestScreenCaptureAccess() override;

 private:
  SimState& state_;
};

}  // namespace quelt::sim
