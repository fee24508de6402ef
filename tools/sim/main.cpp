// quelt-desktop-sim DESKTOP.json [--events EVENTS.jsonl]: the helper's request loop on
// stdin/stdout against a simulated desktop, with what the helper did written to EVENTS.jsonl.
// Exit status 0 at end of input, 1 when an event could not be written, 2 before any request
// when the desktop file or the events file cannot be used.
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>

#include "app/quelt_desktop_control_helper.h"
#include "platform/posix/fd_io.h"
#include "platform/sim/sim_launch.h"
#include "quelt_version.h"

namespace {

int usage() {
  std::fprintf(stderr, "usage: quelt-desktop-sim DESKTOP.json [--events EVENTS.jsonl]\n");
  std::fprintf(stderr, "       quelt-desktop-sim --version\n");
  return 2;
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
  quelt::FdLineSource input(STDIN_FILENO);
  quelt::enlargePipeBuffer(STDOUT_FILENO);
  quelt::FdByteSink output(STDOUT_FILENO);
  std::string line;
  quelt::QueltDesktopControlHelper::ResponseBuffers buffer;
  while (input.readLine(line)) {
    // The log is complete on disk before the answer leaves, so a client that reads the events
    // file as soon as it has a response sees every entry of that request.
    const quelt::QueltDesktopControlHelper::ResponseLine response = helper.respond(line, buffer);
    launch->flushEvents();
    output.writeAllOf(response.pieces());
  }
  // Every request was answered, but the log is not whole: whoever reads it must know.
  return launch->eventsFailed() ? 1 : 0;
}
