#include "platform/linux/toolkit_scale.h"

#include <gtest/gtest.h>

namespace quelt {
namespace {

ClientWindow frame(int width, int height) {
  ClientWindow window;
  window.width = width;
  window.height = height;
  return window;
}

TEST(ToolkitScale, TheScaleIsTheWholeRatioOfAFrameToTheWindowsExtents) {
  struct Case {
    std::array<int32_t, 4> extents;
    std::vector<ClientWindow> frames;
    int scale;
  };
  const Case cases[] = {
      {{10, 20, 520, 730}, {frame(520, 730)}, 1},
      {{5, 10, 520, 730}, {frame(1040, 1460)}, 2},
      {{5, 10, 520, 730}, {frame(1042, 1458)}, 2},  // rounding at the edges
      {{5, 10, 300, 200}, {frame(900, 600)}, 3},
      {{5, 10, 300, 200}, {frame(1040, 1460), frame(600, 400)}, 2},  // another window first
      {{5, 10, 520, 730}, {frame(700, 730)}, 1},  // no frame agrees: taken as pixels
      {{5, 10, 520, 730}, {}, 1},
      {{5, 10, 0, 730}, {frame(0, 1460)}, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scaleMatchingFrames(c.extents, c.frames), c.scale)
        << c.extents[2] << "x" << c.extents[3];
  }
}

}  // namespace
}  // namespace quelt
