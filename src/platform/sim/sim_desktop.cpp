/*
 * Builds a simulated desktop from JSON or text and lets its owner look at the result. Text is
 * parsed and passed on to the JSON route, which loads the model and wraps it in the state that the
 * services share. The accessors read that same state, so they show what the services have changed.
 */
#include "platform/sim/sim_desktop.h"

#include <chrono>

#include "platform/sim/desktop_file.h"
#include "platform/sim/desktop_text.h"
#include "platform/sim/sim_state.h"

namespace quelt {
namespace {

// Read only when the file sets no start time; from then on only pauses move the clock.
double realTimeNow() {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

// The timeline keeps a reference to the desktop member and applies changes due at 0 to it, so the
// member must be initialized first.
SimState::SimState(sim::Desktop loaded)
    : desktop(std::move(loaded)),
      timeline(desktop, desktop.clockStart ? *desktop.clockStart : realTimeNow()) {}

SimDesktop::SimDesktop(std::unique_ptr<SimState> state) : state_(std::move(state)) {}
// Defined here because unique_ptr needs the complete SimState to delete it.
SimDesktop::~SimDesktop() = default;

std::unique_ptr<SimDesktop> SimDesktop::fromJson(const nlohmann::json& desktop,
                                                 std::string_view baseDirectory) {
  // The constructor is private, so make_unique cannot call it.
  return std::unique_ptr<SimDesktop>(
      new SimDesktop(std::make_unique<SimState>(sim::loadDesktop(desktop, baseDirectory))));
}

std::unique_ptr<SimDesktop> SimDesktop::fromText(std::string_view desktopText,
                                                 std::string_view baseDirectory) {
  return fromJson(sim::parseDesktopText(desktopText), baseDirectory);
}

SimState& SimDesktop::state() { return *state_; }

const std::vector<nlohmann::json>& SimDesktop::events() const { return state_->log.entries(); }

void SimDesktop::streamEvents(std::function<void(const nlohmann::json& entry)> writer) {
  state_->log.writeTo(std::move(writer));
}

double SimDesktop::elapsedMs() const {
  return static_cast<double>(state_->timeline.elapsedUs) / 1000.0;
}

std::optional<AXValue> SimDesktop::attribute(std::string_view label,
                                             std::string_view attribute) const {
  // Lets changes that have come due land before the value is read.
  state_->enter();
  const sim::Desktop& desktop = state_->desktop;
  auto node = desktop.labels.find(label);
  if (node == desktop.labels.end()) return std::nullopt;
  const auto& attributes = desktop.nodes[node->second].attributes;
  auto it = attributes.find(attribute);
  if (it == attributes.end()) return std::nullopt;
  return it->second;
}

std::string SimDesktop::currentInputSource() const {
  const sim::InputSourcesState& sources = state_->desktop.inputSources;
  if (!sources.current || !sources.sources) return "";
  return (*sources.sources)[*sources.current].id.value_or("");
}

}  // namespace quelt
