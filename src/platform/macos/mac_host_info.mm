#include "platform/macos/mac_host_info.h"

#include <Foundation/Foundation.h>

#include "platform/macos/cf_values.h"

namespace quelt::macos {
namespace {

// Started through a symbolic link (the installed bin/quelt-desktop-control), the main bundle
// is looked for from the link's own path, where there is none. The bundle the link leads
// into: the executable's real path (.../X.app/Contents/MacOS/X) three levels up.
NSString* identifierThroughLink() {
  NSString* executable = NSBundle.mainBundle.executablePath;
  if (executable == nil) return nil;
  NSString* bundlePath =
      executable.stringByResolvingSymlinksInPath.stringByDeletingLastPathComponent
          .stringByDeletingLastPathComponent.stringByDeletingLastPathComponent;
  const std::optional<std::string> path = stringFromCF((__bridge CFStringRef)bundlePath);
  if (!path || !path->ends_with(".app")) return nil;
  return [NSBundle bundleWithPath:bundlePath].bundleIdentifier;
}

}  // namespace

std::optional<std::string> MacHostInfo::mainBundleIdentifier() {
  @autoreleasepool {
    NSString* identifier = NSBundle.mainBundle.bundleIdentifier;
    if (identifier == nil) identifier = identifierThroughLink();
    if (identifier == nil) return std::nullopt;
    return stringFromCF((__bridge CFStringRef)identifier);
  }
}

}  // namespace quelt::macos
