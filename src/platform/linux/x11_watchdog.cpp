#include "platform/linux/x11_watchdog.h"

#include <X11/Xlib.h>

namespace quelt {
namespace {

void markBroken(Display*, void* broken) { *static_cast<bool*>(broken) = true; }

}  // namespace

Display* openDisplayWithin(SocketWatchdog& watchdog, bool* broken) {
  Display* display = nullptr;
  {
    const SetUpDeadline deadline(watchdog, kX11CallTimeout);
    display = XOpenDisplay(nullptr);
  }
  if (display) XSetIOErrorExitHandler(display, markBroken, broken);
  return display;
}

X11CallDeadline::X11CallDeadline(SocketWatchdog& watchdog, Display* display,
                                 std::chrono::milliseconds limit)
    : watchdog_(display ? &watchdog : nullptr) {
  // Armed already: the outer deadline holds, and the outer owner disarms.
  if (watchdog_ && !watchdog_->arm(ConnectionNumber(display), limit)) watchdog_ = nullptr;
}

X11CallDeadline::~X11CallDeadline() {
  if (watchdog_) watchdog_->disarm();
}

}  // namespace quelt
