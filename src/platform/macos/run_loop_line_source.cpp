#include "platform/macos/run_loop_line_source.h"

#include <CoreFoundation/CoreFoundation.h>

namespace quelt::macos {
namespace {

// A bound on sources handled per turn, so that a source that keeps firing cannot hold the
// request back.
constexpr int kMostSourcesPerTurn = 64;

}  // namespace

void drainMainRunLoop() {
  for (int handled = 0; handled < kMostSourcesPerTurn; ++handled) {
    // Zero seconds: returns at once when nothing is pending.
    if (CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true) != kCFRunLoopRunHandledSource) return;
  }
}

bool RunLoopLineSource::readLine(std::string& line) {
  if (!lines_.readLine(line)) return false;
  drainMainRunLoop();
  return true;
}

}  // namespace quelt::macos
