// Simulated time: the clock service, and the changes that wait for their time on it.
#pragma once

#include <cstdint>
#include <map>
#include <utility>

#include "platform/clock.h"
#include "platform/sim/desktop_model.h"

namespace quelt {
class SimState;
}

namespace quelt::sim {

// Applies one change to the desktop at once.
void applyChange(Desktop& desktop, const Change& change);

class Timeline {
 public:
  // Schedules every change of desktop.timeline and applies those due at 0.
  Timeline(Desktop& desktop, double startSeconds);

  // Seconds since the Unix epoch at simulated time 0.
  const double startSeconds;
  uint64_t elapsedUs = 0;
  // Changes still to come, by due time in microseconds, then by the order they were scheduled.
  std::map<std::pair<uint64_t, uint64_t>, Change> pending;

  void advance(uint64_t microseconds) { elapsedUs += microseconds; }
  void schedule(const Change& change, uint64_t dueUs);
  // Applies every change whose time the clock has reached. Every service call starts here,
  // and mostly nothing is due, so that check is made inline.
  void applyDue() {
    if (!pending.empty() && pending.begin()->first.first <= elapsedUs) applyDueChanges();
  }

 private:
  void applyDueChanges();

  Desktop& desktop_;
  uint64_t nextOrder_ = 0;
};

class SimClock : public Clock {
 public:
  explicit SimClock(SimState& state) : state_(state) {}
  double now() override;
  void sleepMicroseconds(uint32_t microseconds) override;

 private:
  SimState& state_;
};

}  // namespace quelt::sim
