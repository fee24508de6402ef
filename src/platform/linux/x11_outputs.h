// The monitors of an X screen, from RandR, for any connection of any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct _XDisplay;

namespace quelt {

// One monitor's rectangle in root-window pixels.
struct X11Output {
  uint32_t id = 0;  // the RandR output, or 1 for a screen without RandR
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// The outputs that show something, in the server's order. Without RandR, the whole screen.
std::vector<X11Output> activeOutputs(_XDisplay* display);

// The primary output; the first active one when none is marked primary; nothing when the
// screen shows nothing.
std::optional<X11Output> primaryOutput(_XDisplay* display);

}  // namespace quelt
