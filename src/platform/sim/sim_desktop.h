// The simulated desktop: a macOS-like desktop held in memory, loaded from a desktop file,
// that answers every platform service and records what the helper did to it. No real time
// passes: every pause advances the simulated clock by exactly its length.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/platform.h"

namespace quelt {

// A desktop file that breaks the format. path is a JSON path such as
// "applications[0].element.children[2]" ("" for the document itself).
class DesktopFileError : public std::runtime_error {
 public:
  DesktopFileError(std::string path, const std::string& problem)
      : std::runtime_error(path.empty() ? problem : path + ": " + problem),
        path_(std::move(path)) {}
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

class SimState;

class SimDesktop {
 public:
  // Throws DesktopFileError. Files the desktop names by relative paths (a display's "image")
  // are looked for in baseDirectory, normally the desktop file's own; empty: the working
  // directory.
  static std::unique_ptr<SimDesktop> fromJson(const nlohmann::json& desktop,
                                              std::string_view baseDirectory = {});
  // Parses text first; a parse failure is a DesktopFileError too.
  static std::unique_ptr<SimDesktop> fromText(std::string_view desktopText,
                                              std::string_view baseDirectory = {});
  ~SimDesktop();

  Platform& platform();

  // Every entry of the event log so far, in order, each with "t" in simulated milliseconds;
  // empty once the log is streamed.
  const std::vector<nlohmann::json>& events() const;
  // From now on each entry of the event log goes to writer as it is made and none is kept.
  void streamEvents(std::function<void(const nlohmann::json& entry)> writer);
  // Milliseconds of simulated time since start.
  double elapsedMs() const;
  // The current value of an attribute of the element with this label, after everything the
  // helper set and every change applied so far; nothing when absent.
  std::optional<AXValue> attribute(std::string_view label, std::string_view attribute) const;
  // The identifier of the current input source, or "" when none is current or it has none.
  std::string currentInputSource() const;
  // Everything the desktop is at this moment: its model, clock, log and services.
  SimState& state();

 private:
  explicit SimDesktop(std::unique_ptr<SimState> state);
  std::unique_ptr<SimState> state_;
};

// The log entry's text form, one line without its line feed.
std::string eventLogLine(const nlohmann::json& entry);

}  // namespace quelt
