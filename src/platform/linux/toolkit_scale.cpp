#include "platform/linux/toolkit_scale.h"

#include <cmath>

#include "platform/linux/atspi_snapshot.h"
#include "platform/linux/read_epoch.h"
#include "platform/linux/x11_connection.h"

namespace quelt {
namespace {

constexpr int kLargestScale = 4;
// Frames and extents may differ by rounding and by decorations drawn at another scale.
constexpr double kTolerance = 0.06;

bool near(double ratio, int scale) { return std::fabs(ratio - scale) <= kTolerance * scale; }

}  // namespace

int scaleMatchingFrames(const std::array<int32_t, 4>& windowExtents,
                        const std::vector<ClientWindow>& frames) {
  const double width = windowExtents[2];
  const double height = windowExtents[3];
  if (width <= 0 || height <= 0) return 1;
  // A frame the extents match unscaled settles it; otherwise the smallest scale that fits.
  for (int scale = 1; scale <= kLargestScale; ++scale) {
    for (const ClientWindow& frame : frames) {
      if (near(frame.width / width, scale) && near(frame.height / height, scale)) return scale;
    }
  }
  return 1;
}

int ToolkitScales::of(const std::string& bus,
                      const std::function<std::optional<ObjectRef>()>& topLevel) {
  if (seenEpoch_ != epoch_.value()) {
    scales_.clear();
    seenEpoch_ = epoch_.value();
  }
  if (auto it = scales_.find(bus); it != scales_.end()) return it->second;
  int scale = 1;
  const std::optional<int32_t> pid = snapshot_.processId(bus);
  const std::optional<ObjectRef> window = topLevel();
  const auto extents = window ? snapshot_.extents(*window) : std::nullopt;
  if (pid && extents) {
    std::vector<ClientWindow> frames;
    for (ClientWindow& client :
         clientWindowsFrontToBack(x11_, true).value_or(std::vector<ClientWindow>{})) {
      if (client.pid == pid && client.onScreen) frames.push_back(std::move(client));
    }
    scale = scaleMatchingFrames(*extents, frames);
  }
  scales_[bus] = scale;
  return scale;
}

}  // namespace quelt
