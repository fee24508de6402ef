// Everything a simulated desktop is at run time: the desktop model, simulated time, the event
// log and the services over them, bundled as one Platform. All of it is public so tests can
// look at any part.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/common/work_pool.h"
#include "platform/platform.h"
#include "platform/sim/desktop_model.h"
#include "platform/sim/event_log.h"
#include "platform/sim/sim_accessibility.h"
#include "platform/sim/sim_capture.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_events.h"
#include "platform/sim/sim_input_sources.h"
#include "platform/sim/sim_workspace.h"

namespace quelt {

namespace sim {

class SimHostInfo : public HostInfo {
 public:
  explicit SimHostInfo(const Desktop& desktop) : desktop_(desktop) {}
  std::optional<std::string> mainBundleIdentifier() override { return desktop_.bundleIdentifier; }
  std::string platformName() override { return "macos"; }
  std::string backendName() override { return "macos-ax"; }

 private:
  const Desktop& desktop_;
};

}  // namespace sim

class SimState {
 public:
  explicit SimState(sim::Desktop loaded);
  SimState(const SimState&) = delete;
  SimState& operator=(const SimState&) = delete;

  // Called at the start of every service call: the changes whose time has come happen now.
  void enter() { timeline.applyDue(); }
  // Adds an entry to the event log at the current simulated time.
  void record(nlohmann::json entry) { log.add(timeline.elapsedUs, std::move(entry)); }

  sim::Desktop desktop;
  sim::Timeline timeline;
  sim::EventLog log;

  sim::SimAccessibility accessibility{*this};
  sim::SimEvents events{*this};
  sim::SimDisplay display{*this};
  sim::SimWorkspace workspace{*this};
  sim::SimProcesses processes{*this};
  // The capture service's PNG encoder works on it; joined after the service has gone.
  WorkPool workPool;
  sim::SimScreenCapture screenCapture{*this, workPool};
  sim::SimInputSources inputSources{*this};
  sim::SimClock clock{*this};
  sim::SimHostInfo host{desktop};

  Platform platform{accessibility, events,       display, workspace, processes,
                    screenCapture, inputSources, clock,   host};

  // Services a build lays over these (the macOS framework double's: the macOS backend over
  // them), kept as long as the desktop; last, so it goes before what it lies on.
  std::shared_ptr<void> overlay;
};

}  // namespace quelt
