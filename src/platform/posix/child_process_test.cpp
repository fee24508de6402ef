// The child-process facility against small stand-in scripts: real processes, real pipes.
#include "platform/posix/child_process.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace quelt {
namespace {

class ChildProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/quelt-child-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    descriptorsBefore_ = openDescriptors();
  }
  void TearDown() override {
    // Whatever the run did, it left no child behind (running or zombie) and no descriptor.
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(openDescriptors(), descriptorsBefore_);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  std::string script(const std::string& name, const std::string& body) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    return path;
  }

  static int openDescriptors() {
    int count = 0;
    for (int fd = 0; fd < 1024; ++fd) count += fcntl(fd, F_GETFD) != -1;
    return count;
  }

  PosixProcesses processes_;
  std::string dir_;
  int descriptorsBefore_ = 0;
};

TEST_F(ChildProcessTest, PassesArgumentsAndCollectsOutputAndStatus) {
  struct Case {
    std::string body;
    std::vector<std::string> arguments;
    int status;
    std::string output;
  };
  const Case cases[] = {
      {"printf '%s|' \"$@\"", {"front", "with space", ""}, 0, "front|with space||"},
      {"echo partial; echo noise >&2; exit 3", {}, 3, "partial\n"},
      {"kill -KILL $$", {}, -1, ""},
  };
  for (const Case& c : cases) {
    ProcessRun run = processes_.run(script("case", c.body), c.arguments, 5.0);
    EXPECT_TRUE(run.launched) << c.body;
    EXPECT_EQ(run.terminationStatus, c.status) << c.body;
    EXPECT_EQ(run.output, c.output) << c.body;
  }
}

TEST_F(ChildProcessTest, OutputLargerThanThePipeBufferArrivesWhole) {
  // 1 MiB, far beyond a pipe's buffer: read only after exit, the child would block forever.
  ProcessRun run = processes_.run(
      script("large", "head -c 1048576 /dev/zero | tr '\\0' x; printf end"), {}, 5.0);
  ASSERT_TRUE(run.launched);
  EXPECT_EQ(run.terminationStatus, 0);
  ASSERT_EQ(run.output.size(), 1048576u + 3);
  EXPECT_EQ(run.output.substr(run.output.size() - 4), "xend");
}

TEST_F(ChildProcessTest, StandardInputAndErrorAreTheNullDevice) {
  if (access("/proc/self/fd/0", F_OK) != 0) GTEST_SKIP() << "no /proc";
  ProcessRun run = processes_.run(
      script("streams", "readlink /proc/self/fd/0; readlink /proc/self/fd/2"), {}, 5.0);
  EXPECT_EQ(run.output, "/dev/null\n/dev/null\n");
}

TEST_F(ChildProcessTest, MissingExecutableIsNotLaunched) {
  ProcessRun run = processes_.run(dir_ + "/absent", {"front"}, 5.0);
  EXPECT_FALSE(run.launched);
  EXPECT_EQ(run.output, "");
}

// The only test that spends real time: about the limit plus the grace before SIGKILL.
TEST_F(ChildProcessTest, ChildStillRunningAtTheLimitIsTerminated) {
  // Ignores SIGTERM, and its own child keeps the pipe open: both must still end.
  const std::string hang = script("hang", "trap '' TERM; echo started; sleep 30; echo late");
  const auto start = std::chrono::steady_clock::now();
  ProcessRun run = processes_.run(hang, {}, 0.3);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_TRUE(run.launched);
  EXPECT_EQ(run.terminationStatus, -1);
  EXPECT_EQ(run.output, "started\n");
  EXPECT_GE(seconds, 0.3);
  EXPECT_LT(seconds, 10.0);
}

}  // namespace
}  // namespace quelt
