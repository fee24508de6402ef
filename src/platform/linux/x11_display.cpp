#include "platform/linux/x11_display.h"

#include "platform/linux/x11_connection.h"
#include "platform/linux/x11_outputs.h"

namespace quelt {

uint32_t X11Display::mainDisplayID() {
  const X11Connection::Operation operation(x11_);
  const auto primary = primaryOutput(x11_.display());
  return primary ? primary->id : 0;
}

Rect X11Display::mainDisplayBounds() {
  const X11Connection::Operation operation(x11_);
  const auto primary = primaryOutput(x11_.display());
  if (!primary) return Rect{};
  return Rect{Point{0, 0},
              Size{static_cast<double>(primary->width), static_cast<double>(primary->height)}};
}

std::optional<std::vector<Rect>> X11Display::displayBounds() {
  const X11Connection::Operation operation(x11_);
  if (!x11_.display()) return std::nullopt;
  const auto primary = primaryOutput(x11_.display());
  const std::vector<X11Output> outputs = activeOutputs(x11_.display());
  if (!primary || outputs.empty()) return std::nullopt;
  std::vector<Rect> displays;
  for (const X11Output& output : outputs) {
    displays.push_back(
        Rect{Point{static_cast<double>(output.x - primary->x),
                   static_cast<double>(output.y - primary->y)},
             Size{static_cast<double>(output.width), static_cast<double>(output.height)}});
  }
  return displays;
}

bool X11Display::preflightScreenCaptureAccess() { return x11_.answers(); }

}  // namespace quelt
