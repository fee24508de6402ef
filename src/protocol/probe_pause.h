// What a wait-until does between two probes. The request loop only pauses; a front end that
// listens to its client meanwhile (answering pings) can end the wait when the client cancels it.
#pragma once

#include <cstdint>

namespace quelt {

class ProbePause {
 public:
  virtual ~ProbePause() = default;
  // Pauses about this long on the platform clock. False ends the wait now, as cancelled.
  virtual bool pauseBeforeNextProbe(uint32_t microseconds) = 0;
};

}  // namespace quelt
