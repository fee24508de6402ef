// Wall clock and blocking pauses. A simulated clock advances by exactly each pause.
#pragma once

#include <cstdint>

namespace quelt {

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since the Unix epoch, UTC.
  virtual double now() = 0;
  // Blocks the calling thread for at least this long.
  virtual void sleepMicroseconds(uint32_t microseconds) = 0;
};

}  // namespace quelt
