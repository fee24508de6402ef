// The helper's own connection to the X server: opened when first needed, opened again after
// the server went away, used on the main thread only. Without an X server every query answers
// with nothing; a server that does not answer within kX11CallTimeout counts as none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/window_owner.h"
#include "platform/linux/x11_watchdog.h"

struct _XDisplay;

namespace quelt {

using X11Window = unsigned long;

class X11Connection {
 public:
  X11Connection();
  ~X11Connection();
  X11Connection(const X11Connection&) = delete;
  X11Connection& operator=(const X11Connection&) = delete;

  // The display, or nullptr when no X server answers.
  _XDisplay* display();
  // Whether an X server answers now: a round trip on the connection, and on a new one when
  // that one turns out broken (the server went away, or another took its place).
  bool answers();

  // Holds a deadline of kX11CallTimeout over the X calls of one operation made while it
  // lives (the outermost one counts). A display that breaks meanwhile is neither closed nor
  // opened again before the operation ends: its calls then fail at once.
  class Operation {
   public:
    explicit Operation(X11Connection& x11);
    ~Operation();
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

   private:
    X11Connection& x11_;
    X11CallDeadline deadline_;
  };
  X11Window root();
  unsigned long atom(const char* name);

  // A property of 32-bit items (CARDINAL, WINDOW, ATOM), or nothing when it is not set.
  std::optional<std::vector<unsigned long>> cardinals(X11Window window, const char* property);
  // A text property: UTF8_STRING, or Latin-1 STRING converted to UTF-8.
  std::optional<std::string> text(X11Window window, const char* property);

  // The X server has the XTest extension (for synthetic input).
  bool hasXTest();
  // The process of the client that made the window, as the server knows it: X-Resource
  // 1.2's client ids. Not asked where the server (or this build) has no such extension.
  ServerClientProcess clientProcess(X11Window window);

 private:
  void closeIfBroken();

  SocketWatchdog watchdog_;
  int operations_ = 0;
  // After a set-up that found no server answering: the next one is not tried before this.
  std::chrono::steady_clock::time_point retryAfter_;
  _XDisplay* display_ = nullptr;
  bool broken_ = false;
  std::optional<bool> xtest_;
  std::optional<bool> clientIds_;  // X-Resource 1.2 or later
};

// Xlib reports protocol errors (a window that vanished) through a process-wide handler whose
// default ends the process; this one ignores them. Installed once, before any connection.
void installQuietX11ErrorHandlers();

}  // namespace quelt
