// The helper's own connection to the X server: opened when first needed, opened again after
// the server went away, used on the main thread only. Without an X server every query answers
// with nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
  X11Window root();
  unsigned long atom(const char* name);

  // A property of 32-bit items (CARDINAL, WINDOW, ATOM), or nothing when it is not set.
  std::optional<std::vector<unsigned long>> cardinals(X11Window window, const char* property);
  // A text property: UTF8_STRING, or Latin-1 STRING converted to UTF-8.
  std::optional<std::string> text(X11Window window, const char* property);

  // The X server has the XTest extension (for synthetic input).
  bool hasXTest();

 private:
  void closeIfBroken();

  _XDisplay* display_ = nullptr;
  bool broken_ = false;
  std::optional<bool> xtest_;
};

// Xlib reports protocol errors (a window that vanished) through a process-wide handler whose
// default ends the process; this one ignores them. Installed once, before any connection.
void installQuietX11ErrorHandlers();

}  // namespace quelt
