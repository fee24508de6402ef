// Request lines for the macOS helper. NSWorkspace learns which application is frontmost from
// notifications delivered on the main run loop, and a command-line helper's main thread never
// runs that loop on its own: the answer would stay what it was at launch. So each time a
// request line has arrived, and before it is handled, the main run loop is let turn once
// without blocking (CFRunLoopRunInMode with a zero timeout), delivering what is pending.
// MacWorkspace::frontmostApplication does the same right before it asks, for front ends that
// read their lines elsewhere.
#pragma once

#include "platform/line_io.h"

namespace quelt::macos {

class RunLoopLineSource : public LineSource {
 public:
  explicit RunLoopLineSource(LineSource& lines) : lines_(lines) {}
  bool readLine(std::string& line) override;

 private:
  LineSource& lines_;
};

// Runs what the main run loop has pending, without waiting for more.
void drainMainRunLoop();

}  // namespace quelt::macos
