#include "platform/sim/sim_workspace.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/sim/sim_state.h"
#include "protocol/json.h"

namespace quelt::sim {
namespace {

constexpr const char* kLsappinfo = "/usr/bin/lsappinfo";

std::optional<double> number(const nlohmann::json& map, const char* key) {
  auto it = map.find(key);
  if (it == map.end() || !it->is_number()) return std::nullopt;
  return it->get<double>();
}

// The desktop file's window maps are taken as given, as a window server might give them:
// a number is an integer when it has an integral value, whatever its JSON spelling.
ScreenWindow screenWindow(const nlohmann::json& map) {
  ScreenWindow window;
  window.layer = readInteger(map, "kCGWindowLayer");
  if (std::optional<int64_t> owner = readInteger(map, "kCGWindowOwnerPID");
      owner && *owner >= std::numeric_limits<int32_t>::min() &&
      *owner <= std::numeric_limits<int32_t>::max()) {
    window.ownerPid = static_cast<int32_t>(*owner);
  }
  window.windowNumber = readInteger(map, "kCGWindowNumber");
  window.alpha = number(map, "kCGWindowAlpha");
  if (auto it = map.find("kCGWindowBounds"); it != map.end() && it->is_object()) {
    std::optional<double> x = number(*it, "X");
    std::optional<double> y = number(*it, "Y");
    std::optional<double> width = number(*it, "Width");
    std::optional<double> height = number(*it, "Height");
    if (x && y && width && height) window.bounds = Rect{{*x, *y}, {*width, *height}};
  }
  return window;
}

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

std::optional<std::vector<ScreenWindow>> SimWorkspace::onScreenWindowList() {
  state_.enter();
  const std::optional<nlohmann::json>& given = state_.desktop.frontmost.windowList;
  if (!given || !given->is_array()) return std::nullopt;
  std::vector<ScreenWindow> windows;
  windows.reserve(given->size());
  for (const nlohmann::json& entry : *given) {
    if (!entry.is_object()) return std::nullopt;  // a list of maps or no list at all
    windows.push_back(screenWindow(entry));
  }
  return windows;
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
