// Deadlines on the helper's X connections (SocketWatchdog): Xlib has no timeouts, so a server
// that accepts a connection and never answers, one stopped in the middle of a request, or one
// whose listen queue is full would hold a call for good. A connection whose call ran out of
// time is marked broken by its I/O error handler, and the server counts as missing until a
// later connection answers.
#pragma once

#include <chrono>

#include "platform/linux/socket_watchdog.h"

struct _XDisplay;

namespace quelt {

// Each connection set-up, and each X operation (a few round trips), gets this long.
constexpr std::chrono::milliseconds kX11CallTimeout{1000};
// A server that did not answer a set-up in time is not asked again for this long.
constexpr std::chrono::milliseconds kX11RetryAfterTimeout{2000};

// XOpenDisplay(nullptr) within kX11CallTimeout; nullptr when no server answers in time. An I/O
// error on the connection then sets *broken instead of ending the process.
_XDisplay* openDisplayWithin(SocketWatchdog& watchdog, bool* broken);

// Arms a watchdog for the X calls made on display while it lives; a null display, or a
// watchdog armed already, arms nothing.
class X11CallDeadline {
 public:
  X11CallDeadline(SocketWatchdog& watchdog, _XDisplay* display, std::chrono::milliseconds limit);
  ~X11CallDeadline();
  X11CallDeadline(const X11CallDeadline&) = delete;
  X11CallDeadline& operator=(const X11CallDeadline&) = delete;

 private:
  SocketWatchdog* watchdog_;
};

}  // namespace quelt
