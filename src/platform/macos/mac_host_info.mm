#include "platform/macos/mac_host_info.h"

#include <Foundation/Foundation.h>

#include "platform/macos/cf_values.h"

namespace quelt::macos {

std::optional<std::string> MacHostInfo::mainBundleIdentifier() {
  @autoreleasepool {
    NSString* identifier = NSBundle.mainBundle.bundleIdentifier;
    if (identifier == nil) return std::nullopt;
    return stringFromCF((__bridge CFStringRef)identifier);
  }
}

}  // namespace quelt::macos
