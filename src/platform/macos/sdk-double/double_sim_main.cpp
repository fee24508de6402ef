// quelt-desktop-sim of the framework double's build: the plain simulator's command line
// (DESKTOP.json [--events EVENTS.jsonl], --version), with the macOS backend's C++ half between
// the helper and the simulated desktop, lines read through the backend's run-loop line source
// as the macOS helper reads them, and the ledger of CoreFoundation objects checked after every
// response: the helper keeps nothing between requests, so a request that leaves more or fewer
// live objects than it found ends the run with status 3 and a line naming it on stderr.
//
// QUELT_FRAMEWORK_DOUBLE_SEED=leak or =over-release seeds that fault into the first request,
// for the ledger's self-test.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "app/quelt_desktop_control_helper.h"
#include "platform/macos/run_loop_line_source.h"
#include "platform/macos/sdk-double/framework_double.h"
#include "platform/posix/fd_io.h"
#include "platform/sim/sim_launch.h"
#include "quelt_version.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: quelt-desktop-sim DESKTOP.json [--events EVENTS.jsonl]\n");
  std::fprintf(stderr, "       quelt-desktop-sim --version\n");
  return 2;
}

// "request 3 (id "a1")", or without the id when the line has none.
std::string requestName(size_t number, const std::string& line) {
  std::string name = "request " + std::to_string(number);
  const nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
  if (request.is_object()) {
    auto id = request.find("id");
    if (id != request.end()) name += " (id " + id->dump() + ")";
  }
  return name;
}

void seedFromEnvironment() {
  const char* seed = std::getenv("QUELT_FRAMEWORK_DOUBLE_SEED");
  if (seed == nullptr) return;
  const std::string fault = seed;
  if (fault == "leak")
    quelt::framework_double::seedFault(quelt::framework_double::SeededFault::leak);
  if (fault == "over-release") {
    quelt::framework_double::seedFault(quelt::framework_double::SeededFault::overRelease);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<quelt::SimArguments> arguments = quelt::readSimArguments(argc, argv);
  if (!arguments) return usage();
  if (arguments->version) {
    std::printf("quelt-desktop-sim %s\n", quelt::releaseVersion);
    return 0;
  }

  std::unique_ptr<quelt::SimLaunch> launch =
      quelt::SimLaunch::open(arguments->desktopPath, arguments->eventsPath);
  if (!launch) return 2;

  quelt::ignoreSigpipe();
  quelt::QueltDesktopControlHelper helper(launch->desktop().platform());
  quelt::FdLineSource fdLines(STDIN_FILENO);
  quelt::macos::RunLoopLineSource input(fdLines);
  quelt::enlargePipeBuffer(STDOUT_FILENO);
  quelt::FdByteSink output(STDOUT_FILENO);
  seedFromEnvironment();
  std::string line;
  quelt::QueltDesktopControlHelper::ResponseBuffers buffer;
  size_t number = 0;
  while (input.readLine(line)) {
    const std::string name = requestName(++number, line);
    quelt::framework_double::setObjectLabel(name);
    const size_t before = quelt::framework_double::liveObjectCount();
    const quelt::QueltDesktopControlHelper::ResponseLine response = helper.respond(line, buffer);
    launch->flushEvents();
    output.writeAllOf(response.pieces());
    const size_t after = quelt::framework_double::liveObjectCount();
    if (after != before) {
      std::fprintf(stderr,
                   "framework double: %s left %zu live CoreFoundation objects where it found "
                   "%zu:\n%s",
                   name.c_str(), after, before,
                   quelt::framework_double::describeLiveObjects().c_str());
      return 3;
    }
  }
  // As the plain simulator: every request answered, but an incomplete log is a failure.
  return launch->eventsFailed() ? 1 : 0;
}
