#include "platform/macos/run_loop_line_source.h"

#include <CoreFoundation/CoreFoundation.h>

// The Objective-C runtime's autorelease pool entry points (libobjc, documented with clang's
// automatic reference counting), callable from C++: what a run loop source autoreleases during
// a turn is released when the turn's pool is popped. Without a pool it would stay for good.
extern "C" {
void* objc_autoreleasePoolPush(void);
void objc_autoreleasePoolPop(void* pool);
}

namespace quelt::macos {
namespace {

// A bound on sources handled per turn, so that a source that keeps firing cannot hold the
// request back.
constexpr int kMostSourcesPerTurn = 64;

}  // namespace

void drainMainRunLoop() {
  for (int handled = 0; handled < kMostSourcesPerTurn; ++handled) {
    // One pool per turn, so a long session never piles up what the sources leave behind.
    void* pool = objc_autoreleasePoolPush();
    // Zero seconds: returns at once when nothing is pending.
    const CFRunLoopRunResult result = CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, true);
    objc_autoreleasePoolPop(pool);
    if (result != kCFRunLoopRunHandledSource) return;
  }
}

bool RunLoopLineSource::readLine(std::string& line) {
  if (!lines_.readLine(line)) return false;
  drainMainRunLoop();
  return true;
}

}  // namespace quelt::macos
