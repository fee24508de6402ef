// The services SimDesktop hands out in the framework double's build: the macOS backend's C++
// half (accessibility, events and displays, input sources, the window list) running over the
// double, which answers from the simulated desktop's own services. What the backend does in
// Objective-C (workspace and processes, capture, host information) stays the simulator's.
#include <memory>

#include "platform/macos/mac_accessibility.h"
#include "platform/macos/mac_events.h"
#include "platform/macos/mac_input_sources.h"
#include "platform/macos/mac_window_list.h"
#include "platform/macos/sdk-double/framework_double.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_state.h"

namespace quelt {
namespace {

// The simulator's workspace, with the window list read as the backend reads it.
class WindowListWorkspace : public Workspace {
 public:
  explicit WindowListWorkspace(Workspace& simulated) : simulated_(simulated) {}
  std::optional<RunningApplication> runningApplication(int32_t pid) override {
    return simulated_.runningApplication(pid);
  }
  std::optional<RunningApplication> frontmostApplication() override {
    return simulated_.frontmostApplication();
  }
  std::optional<std::vector<ScreenWindow>> onScreenWindowList() override {
    return macos::copyOnScreenWindowList();
  }
  // NSWorkspace's half, which is Objective-C: the simulator's, as above.
  std::optional<std::vector<RunningApplication>> runningApplications() override {
    return simulated_.runningApplications();
  }
  bool activateApplication(int32_t pid) override { return simulated_.activateApplication(pid); }
  LaunchOutcome launchApplication(const std::string& query) override {
    return simulated_.launchApplication(query);
  }

 private:
  Workspace& simulated_;
};

class MacLayer {
 public:
  explicit MacLayer(SimState& state)
      : backing_{state.accessibility, state.events, state.display, state.workspace,
                 state.inputSources},
        workspace_(state.workspace),
        platform_{accessibility_,      events_,       display_,    workspace_, state.processes,
                  state.screenCapture, inputSources_, state.clock, state.host} {}

  Platform& platform() { return platform_; }

 private:
  framework_double::Backing backing_;
  // Bound before the backend is made: its accessibility service makes an element at once.
  framework_double::BackingScope scope_{backing_};
  macos::MacAccessibility accessibility_;
  macos::MacEvents events_;
  macos::MacDisplay display_;
  WindowListWorkspace workspace_;
  macos::MacInputSources inputSources_;
  Platform platform_;
};

}  // namespace

Platform& SimDesktop::platform() {
  if (!state_->overlay) state_->overlay = std::make_shared<MacLayer>(*state_);
  return static_cast<MacLayer*>(state_->overlay.get())->platform();
}

}  // namespace quelt
