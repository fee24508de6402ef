// Running applications, the frontmost sources, and /usr/bin/lsappinfo as the only tool that
// can be run. Every launch attempt is recorded in the event log.
#pragma once

#include "platform/processes.h"
#include "platform/workspace.h"

namespace quelt {
class SimState;
}

namespace quelt::sim {

class SimWorkspace : public Workspace {
 public:
  explicit SimWorkspace(SimState& state) : state_(state) {}

  std::optional<RunningApplication> runningApplication(int32_t pid) override;
  std::optional<RunningApplication> frontmostApplication() override;
  std::optional<std::vector<ScreenWindow>> onScreenWindowList() override;
  // The running applications in the desktop file's order.
  std::optional<std::vector<RunningApplication>> runningApplications() override;
  // Makes the three frontmost sources name the application and focuses the window last
  // raised in it (docs/simulator.md, "Applications and activation").
  bool activateApplication(int32_t pid) override;
  // Starts the application of the file whose name or bundle identifier is query, when it runs
  // or is "launchable", and activates it.
  LaunchOutcome launchApplication(const std::string& query) override;

 private:
  bool activate(int32_t pid);

  SimState& state_;
};

class SimProcesses : public Processes {
 public:
  explicit SimProcesses(SimState& state) : state_(state) {}

  // A run that hangs takes timeoutSeconds of simulated time and ends with status -1.
  ProcessRun run(const std::string& executable, const std::vector<std::string>& arguments,
                 double timeoutSeconds) override;

 private:
  SimState& state_;
};

}  // namespace quelt::sim
