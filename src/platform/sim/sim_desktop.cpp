// Placeholder until the simulator is built.
#include "platform/sim/sim_desktop.h"

namespace quelt {
class SimState {};
SimDesktop::SimDesktop(std::unique_ptr<SimState> state) : state_(std::move(state)) {}
SimDesktop::~SimDesktop() = default;
std::unique_ptr<SimDesktop> SimDesktop::fromJson(const nlohmann::json&) {
  throw DesktopFileError("", "simulator not built yet");
}
std::unique_ptr<SimDesktop> SimDesktop::fromText(std::string_view) {
  throw DesktopFileError("", "simulator not built yet");
}
Platform& SimDesktop::platform() { throw std::logic_error("unreachable"); }
const std::vector<nlohmann::json>& SimDesktop::events() const { throw std::logic_error("unreachable"); }
double SimDesktop::elapsedMs() const { return 0; }
std::optional<AXValue> SimDesktop::attribute(std::string_view, std::string_view) const { return std::nullopt; }
std::string SimDesktop::currentInputSource() const { return ""; }
std::string eventLogLine(const nlohmann::json& entry) { return entry.dump(); }
}  // namespace quelt
