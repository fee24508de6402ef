// Running applications, the window server's window list and the workspace's frontmost app.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/values.h"

namespace quelt {

struct RunningApplication {
  int32_t processIdentifier = 0;
  std::optional<std::string> localizedName;
  std::optional<std::string> bundleIdentifier;
};

// One on-screen window as the window server describes it, converted once by the backend.
// Each field is absent where the server said nothing, or nothing of that type.
struct ScreenWindow {
  std::optional<int64_t> layer;         // 0 is the normal window layer; an integral number
  std::optional<int32_t> ownerPid;      // the owning process, when a 32-bit integer
  std::optional<int64_t> windowNumber;  // the server's id of the window
  std::optional<Rect> bounds;           // in global display points
  std::optional<double> alpha;          // 0 is fully transparent
};

// What a launch request came to. The process id is known where the system tells it at once.
struct LaunchOutcome {
  enum class Status { started, notFound, failed, unsupported };
  Status status = Status::unsupported;
  std::optional<int32_t> processIdentifier;
};

class Workspace {
 public:
  virtual ~Workspace() = default;
  // The running application with that process id, or nothing.
  virtual std::optional<RunningApplication> runningApplication(int32_t pid) = 0;
  // The workspace's own notion of the frontmost application, or nothing.
  virtual std::optional<RunningApplication> frontmostApplication() = 0;
  // On-screen windows (desktop elements excluded), front to back. Nothing when the server
  // gives no list, or gives one with an entry that describes no window at all.
  virtual std::optional<std::vector<ScreenWindow>> onScreenWindowList() = 0;

  // The applications a user would call running (those with windows or a place in the dock),
  // in the system's order. Nothing when this platform cannot tell.
  virtual std::optional<std::vector<RunningApplication>> runningApplications() {
    return std::nullopt;
  }
  // Asks the system to bring the application of pid to the front; true when it took the
  // request. Whether it came to the front shows only in what is frontmost afterwards.
  virtual bool activateApplication(int32_t /*pid*/) { return false; }
  // Asks the system to start the application called query (a bundle identifier, a desktop
  // entry id, or the name it shows), or to bring it to the front when it runs already.
  virtual LaunchOutcome launchApplication(const std::string& /*query*/) {
    return LaunchOutcome{LaunchOutcome::Status::unsupported, std::nullopt};
  }
};

}  // namespace quelt
