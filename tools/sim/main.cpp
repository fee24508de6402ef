// quelt-desktop-sim DESKTOP.json [--events EVENTS.jsonl]: the helper's request loop on
// stdin/stdout against a simulated desktop, with what the helper did written to EVENTS.jsonl.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/quelt_desktop_control_helper.h"
#include "platform/posix/fd_io.h"
#include "platform/sim/sim_desktop.h"
#include "quelt_version.h"

namespace {

// The problem on one line: a key of the file may hold line breaks of its own.
std::string oneLine(std::string text) {
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return text;
}

int usage() {
  std::fprintf(stderr, "usage: quelt-desktop-sim DESKTOP.json [--events EVENTS.jsonl]\n");
  std::fprintf(stderr, "       quelt-desktop-sim --version\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string desktopPath;
  std::string eventsPath;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--version") {
      std::printf("quelt-desktop-sim %s\n", quelt::releaseVersion);
      return 0;
    }
    if (arg == "--events") {
      if (++i >= argc) return usage();
      eventsPath = argv[i];
    } else if (desktopPath.empty() && !arg.empty() && arg[0] != '-') {
      desktopPath = arg;
    } else {
      return usage();
    }
  }
  if (desktopPath.empty()) return usage();

  std::ifstream file(desktopPath, std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "%s: cannot be read\n", desktopPath.c_str());
    return 2;
  }
  std::stringstream text;
  text << file.rdbuf();
  std::unique_ptr<quelt::SimDesktop> desktop;
  try {
    desktop = quelt::SimDesktop::fromText(
        text.str(), std::filesystem::path(desktopPath).parent_path().string());
  } catch (const quelt::DesktopFileError& e) {
    std::fprintf(stderr, "%s: %s\n", desktopPath.c_str(), oneLine(e.what()).c_str());
    return 2;
  }

  std::ofstream events;
  if (!eventsPath.empty()) {
    events.open(eventsPath, std::ios::binary | std::ios::trunc);
    if (!events) {
      std::fprintf(stderr, "%s: cannot be written\n", eventsPath.c_str());
      return 2;
    }
  }

  quelt::ignoreSigpipe();
  quelt::QueltDesktopControlHelper helper(desktop->platform());
  quelt::FdLineSource input(STDIN_FILENO);
  quelt::enlargePipeBuffer(STDOUT_FILENO);
  quelt::FdByteSink output(STDOUT_FILENO);
  // The log is written as it happens and kept nowhere; without --events it is dropped.
  desktop->streamEvents([&events](const nlohmann::json& entry) {
    if (events.is_open()) events << quelt::eventLogLine(entry) << '\n';
  });
  std::string line;
  while (input.readLine(line)) {
    helper.handle(line, output);
    if (events.is_open()) events.flush();
  }
  return 0;
}
