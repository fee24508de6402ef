#include "platform/posix/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace quelt {
namespace {

using SteadyClock = std::chrono::steady_clock;

// After SIGTERM, how long a child gets before SIGKILL: a child that ignores SIGTERM must not
// hold the caller forever.
constexpr auto kKillGrace = std::chrono::seconds(1);
// How often the wait looks at the child while its pipe stays open: a grandchild can keep the
// write end after the child itself has exited.
constexpr int kExitPollMilliseconds = 20;
// Beyond this a limit means none; it keeps the deadline arithmetic in range.
constexpr double kLongestLimitSeconds = 1e7;

// Work that runs on a background thread once its time comes, unless cancelled first: each
// step at its own time, in order. Steps run under the lock, so cancel() returns only when no
// step is running and none will start; the destructor cancels.
class DelayedWork {
 public:
  struct Step {
    SteadyClock::time_point when;
    std::function<void()> work;
  };

  explicit DelayedWork(std::vector<Step> steps)
      : steps_(std::move(steps)), thread_([this] {
          std::unique_lock lock(mutex_);
          for (const Step& step : steps_) {
            if (wake_.wait_until(lock, step.when, [this] { return cancelled_; })) return;
            step.work();
          }
        }) {}
  ~DelayedWork() { cancel(); }
  DelayedWork(const DelayedWork&) = delete;
  DelayedWork& operator=(const DelayedWork&) = delete;

  void cancel() {
    {
      std::lock_guard lock(mutex_);
      cancelled_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool cancelled_ = false;
  const std::vector<Step> steps_;
  std::thread thread_;  // last: started once everything above exists
};

// True while the child has not exited. Leaves an exited child unreaped, so its process id
// (and process group id) cannot be taken by another process while anyone still signals it.
bool stillRunning(pid_t pid) {
  siginfo_t info{};
  int rc;
  do {
    rc = waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
  } while (rc < 0 && errno == EINTR);
  return rc == 0 && info.si_pid == 0;
}

void waitForExitUnreaped(pid_t pid) {
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
}

int reap(pid_t pid) {
  int status = 0;
  pid_t rc;
  do {
    rc = waitpid(pid, &status, 0);
  } while (rc < 0 && errno == EINTR);
  if (rc != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A descriptor above the standard three, close-on-exec, so that the child gets none of ours
// except through its file actions. Closes fd when it moves it.
int aboveStandardStreams(int fd) {
  if (fd > STDERR_FILENO) return fd;
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(fd);
  return moved;
}

bool openPipe(int fds[2]) {
#if defined(__linux__) || defined(__FreeBSD__)
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
#else
  if (pipe(fds) != 0) return false;
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  fcntl(fds[1], F_SETFD, FD_CLOEXEC);
#endif
  fds[0] = aboveStandardStreams(fds[0]);
  fds[1] = aboveStandardStreams(fds[1]);
  if (fds[0] < 0 || fds[1] < 0) {
    if (fds[0] >= 0) close(fds[0]);
    if (fds[1] >= 0) close(fds[1]);
    return false;
  }
  return true;
}

// Reads what is there now. False once the pipe has ended or failed.
bool readAvailable(int fd, std::string& output) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      output.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
}

pid_t spawn(const std::string& executable, const std::vector<std::string>& arguments,
            int pipeWrite) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 2);
  argv.push_back(const_cast<char*>(executable.c_str()));
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return -1;
  }
  // The helper's own standard input carries requests; a child must not read them.
  bool ok =
      posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
      posix_spawn_file_actions_adddup2(&actions, pipeWrite, STDOUT_FILENO) == 0 &&
      posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0) == 0;
  // Its own process group, so that the time limit reaches whatever it started too; and the
  // default signal dispositions and mask, whatever the caller's are.
  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  sigdelset(&all, SIGKILL);
  sigdelset(&all, SIGSTOP);
  ok = ok && posix_spawnattr_setpgroup(&attributes, 0) == 0 &&
       posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
       posix_spawnattr_setsigdefault(&attributes, &all) == 0 &&
       posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                 POSIX_SPAWN_SETSIGDEF) == 0;
  pid_t pid = -1;
  if (ok &&
      posix_spawn(&pid, executable.c_str(), &actions, &attributes, argv.data(), environ) != 0) {
    pid = -1;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

ProcessRun PosixProcesses::run(const std::string& executable,
                               const std::vector<std::string>& arguments, double timeoutSeconds) {
  ProcessRun result;
  int fds[2];
  if (!openPipe(fds)) return result;
  const pid_t pid = spawn(executable, arguments, fds[1]);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return result;
  }
  result.launched = true;
  const auto launchedAt = SteadyClock::now();

  // Signals reach the child only while it is unreaped, so neither its process id nor its
  // process group id can have passed to another process by then.
  const auto terminate = [pid](int signal) {
    if (!stillRunning(pid)) return;
    kill(-pid, signal);
    kill(pid, signal);  // in case it left its group
  };
  const auto limit = std::chrono::duration_cast<SteadyClock::duration>(
      std::chrono::duration<double>(std::clamp(timeoutSeconds, 0.0, kLongestLimitSeconds)));
  std::optional<DelayedWork> watchdog;
  try {
    watchdog.emplace(std::vector<DelayedWork::Step>{
        {launchedAt + limit, [terminate] { terminate(SIGTERM); }},
        {launchedAt + limit + kKillGrace, [terminate] { terminate(SIGKILL); }}});
  } catch (const std::system_error&) {
    // No thread for the watchdog: nothing could bound the wait, so the child ends now.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    close(fds[0]);
    reap(pid);
    return result;
  }

  // Drain the pipe while waiting: a child whose output exceeds the pipe's buffer would
  // otherwise block on its write until the time limit killed it, and its answer would be lost.
  fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  bool pipeOpen = true;
  while (pipeOpen) {
    pollfd readable{fds[0], POLLIN, 0};
    const int ready = poll(&readable, 1, kExitPollMilliseconds);
    if (ready < 0 && errno != EINTR) break;
    if (ready > 0) pipeOpen = readAvailable(fds[0], result.output);
    if (pipeOpen && !stillRunning(pid)) {
      // Exited with the pipe still held elsewhere: take what it wrote and stop reading.
      readAvailable(fds[0], result.output);
      break;
    }
  }
  close(fds[0]);
  waitForExitUnreaped(pid);
  watchdog->cancel();
  result.terminationStatus = reap(pid);
  return result;
}

}  // namespace quelt
