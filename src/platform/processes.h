// Child processes run to completion with a time limit.
#pragma once

#include <string>
#include <vector>

namespace quelt {

struct ProcessRun {
  bool launched = false;
  // The exit status; -1 when the child did not exit normally (a signal, the time limit).
  int terminationStatus = -1;
  // Everything the child wrote to standard output.
  std::string output;
};

class Processes {
 public:
  virtual ~Processes() = default;
  // Runs executable with arguments, standard output to a pipe, standard error to the null
  // device, and waits for it to exit. A child still running timeoutSeconds after launch is
  // terminated. Returns launched false when it could not be started.
  virtual ProcessRun run(const std::string& executable, const std::vector<std::string>& arguments,
                         double timeoutSeconds) = 0;
};

}  // namespace quelt
