// The scale a toolkit draws at (GDK_SCALE and the like): its accessibility extents are in its
// own logical units while the X server, the pointer and the capture count screen pixels. The
// scale of an application is found by setting one of its windows' extents against the window
// manager's frames of the same process.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/linux/dbus_message_io.h"
#include "platform/linux/ewmh.h"

namespace quelt {

class AtspiSnapshot;
class ReadEpoch;
class X11Connection;

// The whole-number scale (1 to 4) at which window extents [x, y, width, height] match one of
// the frames in size, or 1 when none does (then the extents are taken as pixels, as before).
int scaleMatchingFrames(const std::array<int32_t, 4>& windowExtents,
                        const std::vector<ClientWindow>& frames);

class ToolkitScales {
 public:
  ToolkitScales(AtspiSnapshot& snapshot, X11Connection& x11, ReadEpoch& epoch)
      : snapshot_(snapshot), x11_(x11), epoch_(epoch) {}

  // The scale of the application on bus; topLevel gives one of its windows, asked only when
  // the scale is not known yet. Known scales are kept while nothing has been done since.
  int of(const std::string& bus, const std::function<std::optional<ObjectRef>()>& topLevel);
  void forget() { scales_.clear(); }

 private:
  AtspiSnapshot& snapshot_;
  X11Connection& x11_;
  ReadEpoch& epoch_;
  uint64_t seenEpoch_ = 0;
  std::unordered_map<std::string, int> scales_;
};

}  // namespace quelt
