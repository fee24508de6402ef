/*
 * Answers workspace and process calls from the desktop model in SimState, and changes that model
 * when an application is launched or activated. The public calls enter the state first, so that
 * changes already due are applied before anything is read. Activation updates the frontmost pid,
 * the scripted lsappinfo output and the window list together, so later queries through any of them
 * agree. Activations, launches and tool runs are logged, plain queries are not.
 */
#include "platform/sim/sim_workspace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

#include "platform/sim/element_model.h"
#include "platform/sim/sim_state.h"
#include "platform/unicode_text.h"
#include "protocol/json.h"

namespace quelt::sim {
namespace {

constexpr const char* kLsappinfo = "/usr/bin/lsappinfo";

// A number in quotes counts as missing, since nothing is converted from text.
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
  // A pid that does not fit 32 bits is dropped, not cut down: 4294967297 would otherwise turn into
  // pid 1.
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
    // Bounds are all or nothing: one missing or non-numeric side leaves the window without any.
    if (x && y && width && height) window.bounds = Rect{{*x, *y}, {*width, *height}};
  }
  return window;
}

// How /usr/bin/lsappinfo names an application: its serial, and the info line with its pid.
std::string serialOf(int32_t pid) {
  // Pid 731 gives "ASN:0x0-0x2db:". The longest serial has eight hex digits and takes 20 bytes
  // with its terminator.
  char serial[32];
  std::snprintf(serial, sizeof serial, "ASN:0x0-0x%x:", static_cast<unsigned>(pid));
  return serial;
}

}  // namespace

std::optional<std::vector<RunningApplication>> SimWorkspace::runningApplications() {
  state_.enter();
  std::vector<RunningApplication> running;
  for (const Application& app : state_.desktop.applications) {
    if (app.running) running.push_back({app.pid, app.name, app.bundleIdentifier});
  }
  return running;
}

bool SimWorkspace::activateApplication(int32_t pid) {
  state_.enter();
  const bool activated = activate(pid);
  // Refused activations are logged as well. launchApplication calls activate directly, so a launch
  // leaves a single entry.
  state_.record({{"activate", pid}, {"result", activated ? "activated" : "not-running"}});
  return activated;
}

// Expects the caller to have entered the state, and returns false with the model untouched when no
// running application has the pid.
bool SimWorkspace::activate(int32_t pid) {
  Desktop& desktop = state_.desktop;
  Application* app = nullptr;
  for (Application& candidate : desktop.applications) {
    if (candidate.pid == pid && candidate.running) app = &candidate;
  }
  if (app == nullptr) return false;

  Frontmost& front = desktop.frontmost;
  front.workspace = pid;
  // Both answers are replaced by runs that succeed at once, even if the file scripted a failure or
  // a hang. A desktop without the tool stays without it.
  if (front.lsappinfo) {
    front.lsappinfo->front = ToolRun{0, serialOf(pid) + "\n", false};
    front.lsappinfo->info = ToolRun{0, "    pid = " + std::to_string(pid) + "\n", false};
  }
  if (front.windowList && front.windowList->is_array()) {
    // Its windows come in front of every other, each keeping its place among its own; one
    // with no window in the list gets a map without bounds, which covers nothing.
    auto own = [pid](const nlohmann::json& map) {
      return map.is_object() && readInteger(map, "kCGWindowOwnerPID") == pid;
    };
    nlohmann::json& list = *front.windowList;
    // The partition returns the end of the application's own windows, so getting begin back means
    // it has none. With owners 5, 9, 7, 9, activating 9 gives 9, 9, 5, 7, while activating 3 puts
    // a new map for 3 in front.
    if (std::stable_partition(list.begin(), list.end(), own) == list.begin()) {
      list.insert(list.begin(), nlohmann::json{{"kCGWindowLayer", 0}, {"kCGWindowOwnerPID", pid}});
    }
  }
  // The raised window is used up here, so a second activation does not pull the focus back to it.
  if (app->raisedWindow) {
    desktop.nodes[app->root].attributes["AXFocusedWindow"] =
        AXValue(makeElement(pid, *app->raisedWindow));
    app->raisedWindow.reset();
  }
  return true;
}

LaunchOutcome SimWorkspace::launchApplication(const std::string& query) {
  state_.enter();
  Application* found = nullptr;
  for (Application& app : state_.desktop.applications) {
    const bool named = (app.name && canonicallyEqual(*app.name, query)) ||
                       (app.bundleIdentifier && canonicallyEqual(*app.bundleIdentifier, query));
    // A stopped application that is not launchable is passed over, and the search goes on to a
    // later one of the same name.
    if (named && (app.running || app.launchable)) {
      found = &app;
      break;
    }
  }
  state_.record({{"launchApplication", query}, {"result", found ? "started" : "not-found"}});
  if (found == nullptr) return LaunchOutcome{LaunchOutcome::Status::notFound, std::nullopt};
  // Must come before activate, which finds running applications only.
  found->running = true;
  activate(found->pid);
  return LaunchOutcome{LaunchOutcome::Status::started, found->pid};
}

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
  // A frontmost pid whose application has stopped gives nothing.
  return runningApplication(*pid);
}

std::optional<std::vector<ScreenWindow>> SimWorkspace::onScreenWindowList() {
  state_.enter();
  const std::optional<nlohmann::json>& given = state_.desktop.frontmost.windowList;
  // An empty array passes this test and gives an empty list, which differs from no list.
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
      // Only the number of arguments counts for "info": the serial is not compared, so each one
      // gets the same scripted answer.
      tool = lsappinfo->front;
    } else if (arguments.size() == 2 && arguments[0] == "info") {
      tool = lsappinfo->info;
    }
  }
  nlohmann::json command = nlohmann::json::array({executable});
  for (const std::string& argument : arguments) command.push_back(argument);
  // Logged before time moves on, so a hanging run's entry carries the time it began.
  state_.record({{"launch", std::move(command)}, {"result", tool ? "launched" : "failed"}});

  ProcessRun run;
  if (!tool) return run;
  run.launched = true;
  if (tool->hangs) {
    // Ended by the time limit: no exit status of its own, and its output is not kept.
    if (timeoutSeconds > 0) {
      // A limit of 2.0 seconds advances the clock by 2000000 microseconds. The test above keeps a
      // negative limit from wrapping into a huge unsigned step.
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
