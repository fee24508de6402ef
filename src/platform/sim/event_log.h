// What the helper did to the simulated desktop, in order: one JSON object per entry, each
// with "t", the simulated milliseconds since start.
#pragma once

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace quelt::sim {

class EventLog {
 public:
  // Adds entry with "t" set from elapsedUs.
  void add(uint64_t elapsedUs, nlohmann::json entry);
  const std::vector<nlohmann::json>& entries() const { return entries_; }

 private:
  std::vector<nlohmann::json> entries_;
};

// Milliseconds as a JSON number: an integer when whole.
nlohmann::json milliseconds(uint64_t microseconds);

}  // namespace quelt::sim
