#include "platform/linux/x11_connection.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#if QUELT_HAVE_XRES
#include <X11/extensions/XRes.h>
#endif

#include <mutex>

namespace quelt {
namespace {

int ignoreProtocolError(Display*, XErrorEvent*) { return 0; }
int ignoreIoError(Display*) { return 0; }

// One read of a window property (at most 4 MiB of it), freed when it goes out of scope.
struct WindowProperty {
  WindowProperty(Display* display, X11Window window, Atom property) {
    unsigned long after = 0;
    ok = XGetWindowProperty(display, window, property, 0, 1 << 20, False, AnyPropertyType, &type,
                            &format, &count, &after, &data) == Success;
  }
  ~WindowProperty() {
    if (data) XFree(data);
  }
  WindowProperty(const WindowProperty&) = delete;
  WindowProperty& operator=(const WindowProperty&) = delete;

  bool ok = false;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned char* data = nullptr;
};

std::string latin1ToUtf8(const unsigned char* bytes, unsigned long length) {
  std::string out;
  out.reserve(length);
  for (unsigned long i = 0; i < length; ++i) {
    const unsigned char c = bytes[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

}  // namespace

void installQuietX11ErrorHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    XSetErrorHandler(ignoreProtocolError);
    XSetIOErrorHandler(ignoreIoError);
  });
}

X11Connection::X11Connection() { installQuietX11ErrorHandlers(); }

X11Connection::~X11Connection() {
  if (display_) XCloseDisplay(display_);
}

void X11Connection::closeIfBroken() {
  if (display_ && broken_) {
    XCloseDisplay(display_);
    display_ = nullptr;
    xtest_.reset();
    clientIds_.reset();
  }
  broken_ = false;
}

Display* X11Connection::display() {
  if (operations_ > 0) return display_;
  closeIfBroken();
  if (display_ || std::chrono::steady_clock::now() < retryAfter_) return display_;
  // A broken connection is marked so instead of ending the process; the next call opens anew.
  const auto started = std::chrono::steady_clock::now();
  display_ = openDisplayWithin(watchdog_, &broken_);
  // A server that let the set-up run out of time counts as missing for a while, so that the
  // calls of one request do not each wait for it again.
  if (!display_ && std::chrono::steady_clock::now() - started >= kX11CallTimeout) {
    retryAfter_ = std::chrono::steady_clock::now() + kX11RetryAfterTimeout;
  }
  return display_;
}

bool X11Connection::answers() {
  const auto roundTrip = [this] {
    const Operation operation(*this);
    Display* d = display();
    if (!d) return false;
    XSync(d, False);
    return !broken_;
  };
  // A connection that saw nothing since its server went away looks fine until it is used.
  return roundTrip() || roundTrip();
}

X11Connection::Operation::Operation(X11Connection& x11)
    : x11_(x11), deadline_(x11.watchdog_, x11.display(), kX11CallTimeout) {
  ++x11_.operations_;
}

X11Connection::Operation::~Operation() { --x11_.operations_; }

X11Window X11Connection::root() {
  Display* d = display();
  return d ? DefaultRootWindow(d) : 0;
}

unsigned long X11Connection::atom(const char* name) {
  const Operation operation(*this);
  Display* d = display();
  return d ? XInternAtom(d, name, False) : 0;
}

std::optional<std::vector<unsigned long>> X11Connection::cardinals(X11Window window,
                                                                   const char* property) {
  const Operation operation(*this);
  Display* d = display();
  if (!d || !window) return std::nullopt;
  const WindowProperty value(d, window, atom(property));
  if (!value.ok || value.type == None || value.format != 32) return std::nullopt;
  // Format-32 items come back as longs, whatever the size of a long.
  const auto* items = reinterpret_cast<const unsigned long*>(value.data);
  return std::vector<unsigned long>(items, items + value.count);
}

std::optional<std::string> X11Connection::text(X11Window window, const char* property) {
  const Operation operation(*this);
  Display* d = display();
  if (!d || !window) return std::nullopt;
  const WindowProperty value(d, window, atom(property));
  if (!value.ok || value.format != 8 || !value.data) return std::nullopt;
  if (value.type == atom("UTF8_STRING")) {
    return std::string(reinterpret_cast<const char*>(value.data), value.count);
  }
  if (value.type == XA_STRING) return latin1ToUtf8(value.data, value.count);
  return std::nullopt;
}

bool X11Connection::hasXTest() {
  const Operation operation(*this);
  Display* d = display();
  if (!d) return false;
  if (!xtest_) {
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    xtest_ = XTestQueryExtension(d, &eventBase, &errorBase, &major, &minor) != 0;
  }
  return *xtest_;
}

ServerClientProcess X11Connection::clientProcess(X11Window window) {
  ServerClientProcess answer;
#if QUELT_HAVE_XRES
  const Operation operation(*this);
  Display* d = display();
  if (!d || !window) return answer;
  if (!clientIds_) {
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    clientIds_ = XResQueryExtension(d, &eventBase, &errorBase) &&
                 XResQueryVersion(d, &major, &minor) && (major > 1 || (major == 1 && minor >= 2));
  }
  if (!*clientIds_) return answer;
  // From here on the server decides: a question it did not answer names no process, and
  // the window's own claim is not taken instead.
  answer.asked = true;
  XResClientIdSpec wanted{window, XRES_CLIENT_ID_PID_MASK};
  long count = 0;
  XResClientIdValue* ids = nullptr;
  if (XResQueryClientIds(d, 1, &wanted, &count, &ids) != Success || broken_) {
    if (ids) XResClientIdsDestroy(count, ids);
    return answer;
  }
  for (long i = 0; i < count; ++i) {
    const pid_t pid = XResGetClientPid(&ids[i]);
    if (pid > 0) answer.pid = static_cast<int32_t>(pid);
  }
  XResClientIdsDestroy(count, ids);
#else
  (void)window;
#endif
  return answer;
}

}  // namespace quelt
