/*
 * Answers input source queries from the records of the simulated desktop and applies selections to
 * it. A listing hands out opaque handles that hold just a record's index; reading an ID or
 * selecting turns the handle back into a record through one bounds-checked lookup. Handles
 * therefore stay meaningful only while the records keep their order.
 */
#include "platform/sim/sim_input_sources.h"

#include <memory>

#include "platform/sim/sim_state.h"

namespace quelt::sim {
namespace {

struct SourceRef {
  size_t index = 0;
};

// An unset member accepts any value, so an empty filter matches disabled sources too.
bool matches(const InputSourceRecord& source, const InputSourceFilter& filter) {
  return (!filter.category || source.category == filter.category) &&
         (!filter.type || source.type == filter.type) &&
         (!filter.asciiCapable || source.asciiCapable == *filter.asciiCapable) &&
         (!filter.enabled || source.enabled == *filter.enabled) &&
         (!filter.selectCapable || source.selectCapable == *filter.selectCapable);
}

// The source a handle names, or nothing.
std::optional<size_t> indexOf(const InputSourcesState& state, const InputSource& source) {
  // The cast relies on the handle having been made by createInputSourceList, as native does not
  // carry its type.
  const auto* ref = static_cast<const SourceRef*>(source.native.get());
  if (ref == nullptr || !state.sources || ref->index >= state.sources->size()) return std::nullopt;
  return ref->index;
}

}  // namespace

std::optional<nlohmann::json> SimInputSources::copyPreference(std::string_view key,
                                                              std::string_view domain) {
  state_.enter();
  if (key != "AppleSelectedInputSources" || domain != "com.apple.HIToolbox") return std::nullopt;
  return state_.desktop.inputSources.selected;
}

std::optional<std::vector<InputSource>> SimInputSources::createInputSourceList(
    const InputSourceFilter* filter, bool includeAllInstalled) {
  state_.enter();
  const auto& sources = state_.desktop.inputSources.sources;
  // No list at all gives nothing, while an empty list gives an empty result.
  if (!sources) return std::nullopt;
  std::vector<InputSource> list;
  for (size_t i = 0; i < sources->size(); ++i) {
    const InputSourceRecord& source = (*sources)[i];
    // With a filter, includeAllInstalled has no effect.
    bool listed =
        filter != nullptr ? matches(source, *filter) : includeAllInstalled || source.enabled;
    if (listed) list.push_back(InputSource{std::make_shared<const SourceRef>(SourceRef{i})});
  }
  return list;
}

std::optional<std::string> SimInputSources::inputSourceID(const InputSource& source) {
  state_.enter();
  std::optional<size_t> index = indexOf(state_.desktop.inputSources, source);
  if (!index) return std::nullopt;
  return (*state_.desktop.inputSources.sources)[*index].id;
}

int SimInputSources::selectInputSource(const InputSource& source) {
  state_.enter();
  InputSourcesState& state = state_.desktop.inputSources;
  std::optional<size_t> index = indexOf(state, source);
  // A handle that names no source fails without a log entry.
  if (!index) return -1;
  const InputSourceRecord& record = (*state.sources)[*index];
  // A scripted failure is logged with -1 and leaves the current source as it was.
  int result = record.selectFails ? -1 : 0;
  if (result == 0) state.current = index;
  // A source without an identifier is logged with null in its place.
  state_.record({{"selectInputSource", record.id ? nlohmann::json(*record.id) : nlohmann::json()},
                 {"result", result}});
  return result;
}

}  // namespace quelt::sim
