// Bounds the helper's waits on an X server. Xlib has no timeouts: a server that accepts a
// connection and never answers, or one stopped in the middle of a request, would hold a call
// for good. While armed, a thread of the watchdog's own waits for the deadline; when the call
// is still running then, the connection's socket is shut down, so that Xlib sees the server
// gone: the call returns, the connection's I/O error handler marks it broken, and the server
// counts as missing until a later connection answers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

struct _XDisplay;

namespace quelt {

// Each connection set-up, and each X operation (a few round trips), gets this long.
constexpr std::chrono::milliseconds kX11CallTimeout{1000};
// A server that did not answer a set-up in time is not asked again for this long.
constexpr std::chrono::milliseconds kX11RetryAfterTimeout{2000};

class X11Watchdog {
 public:
  X11Watchdog() = default;
  ~X11Watchdog();  // joins its thread
  X11Watchdog(const X11Watchdog&) = delete;
  X11Watchdog& operator=(const X11Watchdog&) = delete;

  // Arms for calls on the connection whose socket is fd, unless it is armed already (an
  // operation inside another keeps the outer deadline); false when it was.
  bool arm(int fd, std::chrono::milliseconds limit);
  // Arms for a connection being set up: at the deadline every socket this process opened
  // since is shut down (the set-up's is the only one; Xlib does not name it before it is up).
  void armForSetUp(std::chrono::milliseconds limit);
  void disarm();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread thread_;
  bool stopping_ = false;
  bool armed_ = false;
  int fd_ = -1;  // -1: a set-up, with the sockets open before it in socketsBefore_
  std::set<int> socketsBefore_;
  std::chrono::steady_clock::time_point deadline_;
};

// XOpenDisplay(nullptr) within kX11CallTimeout; nullptr when no server answers in time. An I/O
// error on the connection then sets *broken instead of ending the process.
_XDisplay* openDisplayWithin(X11Watchdog& watchdog, bool* broken);

// Arms a watchdog for the X calls made on display while it lives; a null display, or a
// watchdog armed already, arms nothing.
class X11CallDeadline {
 public:
  X11CallDeadline(X11Watchdog& watchdog, _XDisplay* display, std::chrono::milliseconds limit);
  ~X11CallDeadline();
  X11CallDeadline(const X11CallDeadline&) = delete;
  X11CallDeadline& operator=(const X11CallDeadline&) = delete;

 private:
  X11Watchdog* watchdog_;
};

}  // namespace quelt
