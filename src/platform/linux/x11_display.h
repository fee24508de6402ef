// The main display is the X screen's primary output; global coordinates start at its
// top-left corner. Screen capture needs nothing but a reachable X server, so there is no
// permission to ask for.
#pragma once

#include "platform/events.h"

namespace quelt {

class X11Connection;

class X11Display : public Display {
 public:
  explicit X11Display(X11Connection& x11) : x11_(x11) {}

  // The primary output's RandR id; 0 without an X server.
  uint32_t mainDisplayID() override;
  Rect mainDisplayBounds() override;
  // Every active output, relative to the primary one; nothing without an X server.
  std::optional<std::vector<Rect>> displayBounds() override;
  // An X server answers now (a round trip), not only when the helper last asked.
  bool preflightScreenCaptureAccess() override;
  void requestScreenCaptureAccess() override {}

 private:
  X11Connection& x11_;
};

}  // namespace quelt
