#include "platform/sim/event_log.h"

#include "platform/sim/sim_desktop.h"
#include "protocol/response_writer.h"

namespace quelt {
namespace sim {

nlohmann::json milliseconds(uint64_t microseconds) {
  if (microseconds % 1000 == 0) return static_cast<int64_t>(microseconds / 1000);
  return static_cast<double>(microseconds) / 1000.0;
}

void EventLog::add(uint64_t elapsedUs, nlohmann::json entry) {
  entry["t"] = milliseconds(elapsedUs);
  if (writer_) {
    writer_(entry);
  } else {
    entries_.push_back(std::move(entry));
  }
}

void EventLog::writeTo(Writer writer) {
  writer_ = std::move(writer);
  entries_.clear();
  entries_.shrink_to_fit();
}

}  // namespace sim

// Written as responses are, so strings read the same in both ("/" as "\/").
std::string eventLogLine(const nlohmann::json& entry) {
  return serializeJson(entry).value_or(entry.dump());
}

}  // namespace quelt
