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

 private:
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
