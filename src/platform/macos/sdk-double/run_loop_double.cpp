// The run loop and the Objective-C runtime's autorelease pools, as far as the backend's C++
// half uses them. The double has no run loop sources: every turn finds nothing to do.
#include <CoreFoundation/CoreFoundation.h>

#include <cstdint>
#include <vector>

#include "platform/macos/sdk-double/cf_types.h"

namespace quelt::framework_double {
namespace {

std::vector<uintptr_t>& pools() {
  static std::vector<uintptr_t> pushed;
  return pushed;
}

}  // namespace
}  // namespace quelt::framework_double

using namespace quelt::framework_double;

extern "C" {

const CFRunLoopMode kCFRunLoopDefaultMode = constantString("kCFRunLoopDefaultMode");

// A mode with no sources makes the call return at once with "finished" (documented).
CFRunLoopRunResult CFRunLoopRunInMode(CFRunLoopMode mode, CFTimeInterval seconds,
                                      Boolean returnAfterSourceHandled) {
  (void)returnAfterSourceHandled;
  liveAs<Object>(mode, kStringType, "CFRunLoopRunInMode");
  if (seconds < 0) failUsage("CFRunLoopRunInMode", "a negative time");
  countRunLoopTurn(!pools().empty());
  return kCFRunLoopRunFinished;
}

// The runtime's pool entry points (named in clang's ARC documentation): a pop takes the pool
// of its push and every pool pushed after it.
void* objc_autoreleasePoolPush(void) {
  static uintptr_t next = 1;
  pools().push_back(next);
  return reinterpret_cast<void*>(next++);
}

void objc_autoreleasePoolPop(void* pool) {
  std::vector<uintptr_t>& pushed = pools();
  const auto token = reinterpret_cast<uintptr_t>(pool);
  for (size_t i = pushed.size(); i-- > 0;) {
    if (pushed[i] == token) {
      pushed.resize(i);
      return;
    }
  }
  failUsage("objc_autoreleasePoolPop", "a pool that was not pushed");
}

}  // extern "C"
