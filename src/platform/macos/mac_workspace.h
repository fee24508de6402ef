// NSWorkspace, NSRunningApplication and the window server's window list.
#pragma once

#include "platform/workspace.h"

namespace quelt::macos {

class MacWorkspace : public Workspace {
 public:
  std::optional<RunningApplication> runningApplication(int32_t pid) override;
  // Only as fresh as the main run loop has let it be (run_loop_line_source.h): it lets the
  // loop turn once itself before asking.
  std::optional<RunningApplication> frontmostApplication() override;
  std::optional<std::vector<ScreenWindow>> onScreenWindowList() override;
  // The applications with a place in the Dock (the regular activation policy).
  std::optional<std::vector<RunningApplication>> runningApplications() override;
  bool activateApplication(int32_t pid) override;
  // A bundle identifier, else an application named so in /Applications,
  // /System/Applications or ~/Applications; opened through the workspace, which activates it.
  LaunchOutcome launchApplication(const std::string& query) override;
};

}  // namespace quelt::macos
