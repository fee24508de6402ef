#include "platform/macos/mac_workspace.h"

#include <AppKit/AppKit.h>

#include "platform/macos/cf_values.h"
#include "platform/macos/mac_window_list.h"
#include "platform/macos/run_loop_line_source.h"

namespace quelt::macos {
namespace {

std::optional<std::string> stringOf(NSString* text) {
  if (text == nil) return std::nullopt;
  return stringFromCF((__bridge CFStringRef)text);
}

std::optional<RunningApplication> record(NSRunningApplication* application) {
  if (application == nil) return std::nullopt;
  return RunningApplication{application.processIdentifier, stringOf(application.localizedName),
                            stringOf(application.bundleIdentifier)};
}

}  // namespace

std::optional<RunningApplication> MacWorkspace::runningApplication(int32_t pid) {
  @autoreleasepool {
    return record([NSRunningApplication runningApplicationWithProcessIdentifier:pid]);
  }
}

std::optional<RunningApplication> MacWorkspace::frontmostApplication() {
  // Also here, not only between request lines: a front end with a read loop of its own (the
  // MCP server) never passes through RunLoopLineSource.
  drainMainRunLoop();
  @autoreleasepool {
    return record(NSWorkspace.sharedWorkspace.frontmostApplication);
  }
}

std::optional<std::vector<ScreenWindow>> MacWorkspace::onScreenWindowList() {
  return copyOnScreenWindowList();
}

}  // namespace quelt::macos
