#include "platform/linux/x11_watchdog.h"

#include <X11/Xlib.h>
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>

namespace quelt {
namespace {

std::set<int> openSockets() {
  std::set<int> sockets;
  DIR* fds = opendir("/proc/self/fd");
  if (!fds) return sockets;
  const int own = dirfd(fds);
  while (const dirent* entry = readdir(fds)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    struct stat info;
    if (end == entry->d_name || *end != '\0' || fd == own) continue;
    if (fstat(static_cast<int>(fd), &info) == 0 && S_ISSOCK(info.st_mode)) {
      sockets.insert(static_cast<int>(fd));
    }
  }
  closedir(fds);
  return sockets;
}

void markBroken(Display*, void* broken) { *static_cast<bool*>(broken) = true; }

}  // namespace

X11Watchdog::~X11Watchdog() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

bool X11Watchdog::arm(int fd, std::chrono::milliseconds limit) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (armed_) return false;
    armed_ = true;
    fd_ = fd;
    deadline_ = std::chrono::steady_clock::now() + limit;
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  changed_.notify_all();
  return true;
}

void X11Watchdog::armForSetUp(std::chrono::milliseconds limit) {
  std::set<int> before = openSockets();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    socketsBefore_ = std::move(before);
    armed_ = true;
    fd_ = -1;
    deadline_ = std::chrono::steady_clock::now() + limit;
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  }
  changed_.notify_all();
}

void X11Watchdog::disarm() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    armed_ = false;
  }
  changed_.notify_all();
}

void X11Watchdog::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (!armed_) {
      changed_.wait(lock);
      continue;
    }
    if (changed_.wait_until(lock, deadline_) != std::cv_status::timeout) continue;
    if (!armed_ || std::chrono::steady_clock::now() < deadline_) continue;
    armed_ = false;
    if (fd_ >= 0) {
      shutdown(fd_, SHUT_RDWR);
    } else {
      for (int fd : openSockets()) {
        if (!socketsBefore_.count(fd)) shutdown(fd, SHUT_RDWR);
      }
    }
  }
}

Display* openDisplayWithin(X11Watchdog& watchdog, bool* broken) {
  watchdog.armForSetUp(kX11CallTimeout);
  Display* display = XOpenDisplay(nullptr);
  watchdog.disarm();
  if (display) XSetIOErrorExitHandler(display, markBroken, broken);
  return display;
}

X11CallDeadline::X11CallDeadline(X11Watchdog& watchdog, Display* display,
                                 std::chrono::milliseconds limit)
    : watchdog_(display ? &watchdog : nullptr) {
  // Armed already: the outer deadline holds, and the outer owner disarms.
  if (watchdog_ && !watchdog_->arm(ConnectionNumber(display), limit)) watchdog_ = nullptr;
}

X11CallDeadline::~X11CallDeadline() {
  if (watchdog_) watchdog_->disarm();
}

}  // namespace quelt
