#include "platform/macos/mac_workspace.h"

#include <AppKit/AppKit.h>
#include <CoreGraphics/CoreGraphics.h>

#include <cstdlib>
#include <memory>

#include "platform/macos/cf_ref.h"
#include "platform/macos/cf_values.h"
#include "platform/macos/conversions/window_record.h"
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

std::optional<WindowValue> windowValue(CFDictionaryRef window, CFStringRef key) {
  const auto value = static_cast<CFTypeRef>(CFDictionaryGetValue(window, key));
  if (value == nullptr) return std::nullopt;
  const CFTypeID type = CFGetTypeID(value);
  if (type == CFNumberGetTypeID()) return readNumber(static_cast<CFNumberRef>(value));
  if (type == CFBooleanGetTypeID()) {
    return static_cast<bool>(CFBooleanGetValue(static_cast<CFBooleanRef>(value)));
  }
  if (type == CFStringGetTypeID()) {
    if (std::optional<std::string> text = stringFromCF(static_cast<CFStringRef>(value))) {
      return *text;
    }
  }
  return OtherValue{};
}

WindowFields windowFields(CFTypeRef entry) {
  WindowFields fields;
  if (entry == nullptr || CFGetTypeID(entry) != CFDictionaryGetTypeID()) {
    fields.isDictionary = false;
    return fields;
  }
  const auto window = static_cast<CFDictionaryRef>(entry);
  fields.layer = windowValue(window, kCGWindowLayer);
  fields.ownerPID = windowValue(window, kCGWindowOwnerPID);
  fields.number = windowValue(window, kCGWindowNumber);
  fields.alpha = windowValue(window, kCGWindowAlpha);
  const auto bounds = static_cast<CFTypeRef>(CFDictionaryGetValue(window, kCGWindowBounds));
  CGRect rect{};
  if (bounds != nullptr && CFGetTypeID(bounds) == CFDictionaryGetTypeID() &&
      CGRectMakeWithDictionaryRepresentation(static_cast<CFDictionaryRef>(bounds), &rect)) {
    fields.bounds = Rect{{rect.origin.x, rect.origin.y}, {rect.size.width, rect.size.height}};
  }
  return fields;
}

NSString* nsString(const std::string& text) { return [NSString stringWithUTF8String:text.c_str()]; }

// The application bundle a name or bundle identifier stands for, or nil.
NSURL* applicationURL(const std::string& query) {
  NSString* text = nsString(query);
  if (text == nil) return nil;
  if (NSURL* url = [NSWorkspace.sharedWorkspace URLForApplicationWithBundleIdentifier:text]) {
    return url;
  }
  if (query.find('/') != std::string::npos) return nil;
  std::vector<std::string> folders = {"/Applications", "/System/Applications"};
  if (const char* home = std::getenv("HOME"))
    folders.push_back(std::string(home) + "/Applications");
  for (const std::string& folder : folders) {
    NSString* path = nsString(folder + "/" + query + ".app");
    if (path != nil && [NSFileManager.defaultManager fileExistsAtPath:path]) {
      return [NSURL fileURLWithPath:path];
    }
  }
  return nil;
}

// What the workspace's completion handler reports, for the thread that waits for it.
struct OpenedApplication {
  dispatch_semaphore_t done = dispatch_semaphore_create(0);
  std::optional<int32_t> pid;
  bool failed = false;
};

// How long a launch waits for the workspace to say it opened the application.
constexpr int64_t kOpenWaitNanoseconds = 10 * static_cast<int64_t>(NSEC_PER_SEC);

}  // namespace

std::optional<std::vector<RunningApplication>> MacWorkspace::runningApplications() {
  drainMainRunLoop();  // the list, too, follows the workspace's notifications
  @autoreleasepool {
    std::vector<RunningApplication> list;
    for (NSRunningApplication* application in NSWorkspace.sharedWorkspace.runningApplications) {
      if (application.activationPolicy != NSApplicationActivationPolicyRegular) continue;
      if (auto entry = record(application)) list.push_back(*entry);
    }
    return list;
  }
}

bool MacWorkspace::activateApplication(int32_t pid) {
  @autoreleasepool {
    NSRunningApplication* application =
        [NSRunningApplication runningApplicationWithProcessIdentifier:pid];
    return application != nil && [application activateWithOptions:NSApplicationActivateAllWindows];
  }
}

LaunchOutcome MacWorkspace::launchApplication(const std::string& query) {
  @autoreleasepool {
    NSURL* url = applicationURL(query);
    if (url == nil) return LaunchOutcome{LaunchOutcome::Status::notFound, std::nullopt};
    auto opened = std::make_shared<OpenedApplication>();
    NSWorkspaceOpenConfiguration* configuration = [NSWorkspaceOpenConfiguration configuration];
    configuration.activates = YES;
    [NSWorkspace.sharedWorkspace openApplicationAtURL:url
                                        configuration:configuration
                                    completionHandler:^(NSRunningApplication* app, NSError* error) {
                                      if (app != nil) opened->pid = app.processIdentifier;
                                      opened->failed = app == nil || error != nil;
                                      dispatch_semaphore_signal(opened->done);
                                    }];
    // Not answered in time: started, as far as is known; the caller looks for it by name.
    if (dispatch_semaphore_wait(opened->done,
                                dispatch_time(DISPATCH_TIME_NOW, kOpenWaitNanoseconds)) != 0) {
      return LaunchOutcome{LaunchOutcome::Status::started, std::nullopt};
    }
    if (opened->failed && !opened->pid) {
      return LaunchOutcome{LaunchOutcome::Status::failed, std::nullopt};
    }
    return LaunchOutcome{LaunchOutcome::Status::started, opened->pid};
  }
}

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
  CFRef<CFArrayRef> windows = CFRef<CFArrayRef>::adopt(CGWindowListCopyWindowInfo(
      kCGWindowListOptionOnScreenOnly | kCGWindowListExcludeDesktopElements, kCGNullWindowID));
  if (!windows) return std::nullopt;
  std::vector<ScreenWindow> list;
  const CFIndex count = CFArrayGetCount(windows.get());
  list.reserve(static_cast<size_t>(count));
  for (CFIndex i = 0; i < count; ++i) {
    std::optional<ScreenWindow> window = screenWindow(
        windowFields(static_cast<CFTypeRef>(CFArrayGetValueAtIndex(windows.get(), i))));
    if (!window) return std::nullopt;
    list.push_back(*window);
  }
  return list;
}

}  // namespace quelt::macos
