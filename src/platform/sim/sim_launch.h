// Starting a simulated desktop the way the simulator executables do: the desktop file read,
// the event log opened, and every problem reported as one line on stderr.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "platform/sim/event_log_file.h"
#include "platform/sim/sim_desktop.h"

namespace quelt {

// The simulator executables' command line: DESKTOP.json [--events EVENTS.jsonl], or
// --version alone. Nothing when it is none of those (the caller prints its usage, exit 2).
struct SimArguments {
  bool version = false;
  std::string desktopPath;
  std::string eventsPath;
};
std::optional<SimArguments> readSimArguments(int argc, const char* const* argv);

class SimLaunch {
 public:
  // The desktop of desktopPath, logging to eventsPath unless it is empty. Nothing after one
  // line naming the file and its problem has been written to stderr (the caller exits 2).
  static std::unique_ptr<SimLaunch> open(const std::string& desktopPath,
                                         const std::string& eventsPath);

  SimDesktop& desktop() { return *desktop_; }
  // Flushes the event log; its entries are written as they are made and kept nowhere.
  void flushEvents();
  // True once an entry could not be written (reported on stderr then): the process should
  // end with a non-zero status, since its log is incomplete.
  bool eventsFailed() const { return events_ && events_->failed(); }

 private:
  std::unique_ptr<SimDesktop> desktop_;
  std::unique_ptr<sim::EventLogFile> events_;
};

}  // namespace quelt
