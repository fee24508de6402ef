// Child processes for every Unix backend: posix_spawn, standard output through a pipe that is
// drained while the child runs, standard input and standard error on the null device, and a
// time limit enforced from a background thread.
#pragma once

#include "platform/processes.h"

namespace quelt {

class PosixProcesses : public Processes {
 public:
  // Blocks until the child has exited and been reaped. Nothing outlives the call: no
  // descriptor, no zombie, no timer thread. A child still running timeoutSeconds after launch
  // is sent SIGTERM (its whole process group), and SIGKILL if it is still running a second
  // later.
  ProcessRun run(const std::string& executable, const std::vector<std::string>& arguments,
                 double timeoutSeconds) override;
};

}  // namespace quelt
