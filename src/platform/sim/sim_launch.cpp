/*
 * Turns a command line into a running simulated desktop in two steps: readSimArguments picks the
 * paths out of argv, then SimLaunch::open builds the desktop from the file's text and connects the
 * event log. An entry goes from the desktop's stream callback straight to the log, which the
 * SimLaunch owns beside the desktop.
 */
#include "platform/sim/sim_launch.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quelt {
namespace {

// The problem on one line: a key of the file may hold line breaks of its own.
std::string oneLine(std::string text) {
  // Each control byte becomes one space. Without the cast, UTF-8 bytes would be negative where
  // char is signed and be blanked too.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return text;
}

}  // namespace

std::optional<SimArguments> readSimArguments(int argc, const char* const* argv) {
  SimArguments arguments;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--version") {
      arguments.version = true;
      return arguments;
    }
    if (arg == "--events") {
      // The next word is taken as the path whatever it looks like, and a repeated --events
      // replaces the earlier path.
      if (++i >= argc) return std::nullopt;
      arguments.eventsPath = argv[i];
    } else if (arguments.desktopPath.empty() && !arg.empty() && arg[0] != '-') {
      arguments.desktopPath = arg;
    } else {
      // A second path, an unknown option and an empty argument all end here.
      return std::nullopt;
    }
  }
  if (arguments.desktopPath.empty()) return std::nullopt;
  return arguments;
}

std::unique_ptr<SimLaunch> SimLaunch::open(const std::string& desktopPath,
                                           const std::string& eventsPath) {
  std::ifstream file(desktopPath, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "%s: cannot be read\n", desktopPath.c_str());
    return nullptr;
  }
  std::stringstream text;
  text << file.rdbuf();
  auto launch = std::unique_ptr<SimLaunch>(new SimLaunch());
  try {
    // Pictures named in the file are found beside it.
    launch->desktop_ =
        SimDesktop::fromText(text.str(), std::filesystem::path(desktopPath).parent_path().string());
  } catch (const DesktopFileError& e) {
    std::fprintf(stderr, "%s: %s\n", desktopPath.c_str(), oneLine(e.what()).c_str());
    return nullptr;
  }
  if (!eventsPath.empty()) {
    launch->events_ = sim::EventLogFile::open(eventsPath, desktopPath);
    if (!launch->events_) return nullptr;
  }
  // Without --events the log is dropped.
  sim::EventLogFile* events = launch->events_.get();
  // The raw pointer stays good when launch is returned: moving a unique_ptr leaves the log object
  // where it is.
  launch->desktop_->streamEvents([events](const nlohmann::json& entry) {
    if (events) events->addLine(eventLogLine(entry));
  });
  return launch;
}

void SimLaunch::flushEvents() {
  if (events_) events_->flush();
}

}  // namespace quelt
