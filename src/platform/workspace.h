// Running applications, the window server's window list and the workspace's frontmost app.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace quelt {

struct RunningApplication {
  int32_t processIdentifier = 0;
  std::optional<std::string> localizedName;
  std::optional<std::string> bundleIdentifier;
};

class Workspace {
 public:
  virtual ~Workspace() = default;
  // The running application with that process id, or nothing.
  virtual std::optional<RunningApplication> runningApplication(int32_t pid) = 0;
  // The workspace's own notion of the frontmost application, or nothing.
  virtual std::optional<RunningApplication> frontmostApplication() = 0;
  // On-screen windows (desktop elements excluded), front to back, as the window server
  // describes them: normally a list of maps with "kCGWindowLayer" and "kCGWindowOwnerPID",
  // but taken as given, so any JSON value. Nothing when the server gives no list.
  virtual std::optional<nlohmann::json> onScreenWindowList() = 0;
};

}  // namespace quelt
