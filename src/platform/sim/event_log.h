// What the helper did to the simulated desktop, in order: one JSON object per entry, each
// with "t", the simulated milliseconds since start.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <nlohmann/json.hpp>

namespace quelt::sim {

class EventLog {
 public:
  using Writer = std::function<void(const nlohmann::json& entry)>;

  // Adds entry with "t" set from elapsedUs: keeps it, or hands it to the writer.
  void add(uint64_t elapsedUs, nlohmann::json entry);
  // Entries kept so far; none once a writer is set.
  const std::vector<nlohmann::json>& entries() const { return entries_; }
  // From now on every entry goes to writer as it is made and none is kept, so that a long
  // session (a wait-until of days) costs no memory for its log.
  void writeTo(Writer writer);

 private:
  std::vector<nlohmann::json> entries_;
  Writer writer_;
};

// Milliseconds as a JSON number: an integer when whole.
nlohmann::json milliseconds(uint64_t microseconds);

}  // namespace quelt::sim
