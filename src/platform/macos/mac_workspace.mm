#include "platform/macos/mac_workspace.h"

#include <AppKit/AppKit.h>

#include <cstdlib>
#include <memory>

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
  return copyOnScreenWindowList();
}

}  // namespace quelt::macos
