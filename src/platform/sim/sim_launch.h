// Starting a simulated desktop the way the simulator executables do: the desktop file read,
// the event log opened, and every problem reported as one line on stderr.
#pragma once

#include <fstream>
#include <memory>
#include <string>

#include "platform/sim/sim_desktop.h"

namespace quelt {

class SimLaunch {
 public:
  // The desktop of desktopPath, logging to eventsPath unless it is empty. Nothing after one
  // line naming the file and its problem has been written to stderr (the caller exits 2).
  static std::unique_ptr<SimLaunch> open(const std::string& desktopPath,
                                         const std::string& eventsPath);

  SimDesktop& desktop() { return *desktop_; }
  // Appends the log entries made since the last call to the event log, flushed.
  void writeNewEvents();

 private:
  std::unique_ptr<SimDesktop> desktop_;
  std::ofstream events_;
  size_t logged_ = 0;
};

}  // namespace quelt
