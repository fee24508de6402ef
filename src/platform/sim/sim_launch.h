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
  // Flushes the event log; its entries are written as they are made and kept nowhere.
  void flushEvents();

 private:
  std::unique_ptr<SimDesktop> desktop_;
  std::ofstream events_;
};

}  // namespace quelt
