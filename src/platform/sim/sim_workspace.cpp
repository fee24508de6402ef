#include "platform/sim/sim_workspace.h"

#include <cmath>

#include "platform/sim/sim_state.h"

namespace quelt::sim {
namespace {

constexpr const char* kLsappinfo = "/usr/bin/lsappinfo";

}  // namespace

std::optional<RunningApplication> SimWorkspace::runningApplication(int32_t pid) {
  state_.enter();
  for (const Application& app : state_.desktop.applications) {
    if (app.pid == pid && app.running) {
      return RunningApplication{app.pid, app.name, app.bundleIdentifier};
    }
  }
  return std::nullopt;
}

std::optional<RunningApplication> SimWorkspace::frontmostApplication() {
  state_.enter();
  std::optional<int32_t> pid = state_.desktop.frontmost.workspace;
  if (!pid) return std::nullopt;
  return runningApplication(*pid);
}

std::optional<nlohmann::json> SimWorkspace::onScreenWindowList() {
  state_.enter();
  return state_.desktop.frontmost.windowList;
}

ProcessRun SimProcesses::run(const std::string& executable,
                             const std::vector<std::string>& arguments, double timeoutSeconds) {
  state_.enter();
  std::optional<ToolRun> tool;
  const std::optional<Lsappinfo>& lsappinfo = state_.desktop.frontmost.lsappinfo;
  if (executable == kLsappinfo && lsappinfo) {
    if (arguments.size() == 1 && arguments[0] == "front") {
      tool = lsappinfo->front;
    } else if (arguments.size() == 2 && arguments[0] == "info") {
      tool = lsappinfo->info;
    }
  }
  nlohmann::json command = nlohmann::json::array({executable});
  for (const std::string& argument : arguments) command.push_back(argument);
  state_.record({{"launch", std::move(command)}, {"result", tool ? "launched" : "failed"}});

  ProcessRun run;
  if (!tool) return run;
  run.launched = true;
  if (tool->hangs) {
    // Ended by the time limit: no exit status of its own, and its output is not kept.
    if (timeoutSeconds > 0) {
      state_.timeline.advance(static_cast<uint64_t>(std::llround(timeoutSeconds * 1e6)));
    }
    run.terminationStatus = -1;
    return run;
  }
  run.terminationStatus = tool->status;
  run.output = tool->stdoutText;
  return run;
}

}  // namespace quelt::sim
