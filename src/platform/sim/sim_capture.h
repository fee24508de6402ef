// Screen capture of the simulated desktop. Handlers run once each on a thread of this
// service; the threads are joined at the next request and when the service goes away.
#pragma once

#include <mutex>
#include <thread>
#include <vector>

#include "platform/screen_capture.h"

namespace quelt {
class SimState;
}

namespace quelt::sim {

// The fixed pattern of every capture: width x height RGBA pixels.
CapturedImage capturePattern(int width, int height);

class SimScreenCapture : public ScreenCapture {
 public:
  explicit SimScreenCapture(SimState& state) : state_(state) {}
  ~SimScreenCapture() override;

  void getShareableContent(ContentHandler handler) override;
  void captureImage(const CaptureDisplay& display, int width, int height, bool showsCursor,
                    ImageHandler handler) override;
  std::optional<std::vector<uint8_t>> pngRepresentation(const CapturedImage& image) override;

 private:
  template <class F>
  void startThread(F work);
  // Joins every handler thread except the calling one (a content handler may ask for the
  // image from its own thread). Returns how many it joined.
  size_t joinOtherThreads();

  SimState& state_;
  std::mutex threadsMutex_;
  std::vector<std::thread> threads_;
};

}  // namespace quelt::sim
