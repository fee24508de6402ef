// The preferences and text input sources of the simulated desktop. Selecting a source makes
// it current and is recorded in the event log.
#pragma once

#include "platform/input_sources.h"

namespace quelt {
class SimState;
}

namespace quelt::sim {

class SimInputSources : public InputSources {
 public:
  explicit SimInputSources(SimState& state) : state_(state) {}

  std::optional<nlohmann::json> copyPreference(std::string_view key,
                                               std::string_view domain) override;
  // With a filter, the sources that have every property it sets; without one, every source
  // when includeAllInstalled, else the enabled ones.
  std::optional<std::vector<InputSource>> createInputSourceList(const InputSourceFilter* filter,
                                                                bool includeAllInstalled) override;
  std::optional<std::string> inputSourceID(const InputSource& source) override;
  int selectInputSource(const InputSource& source) override;

 private:
  SimState& state_;
};

}  // namespace quelt::sim
