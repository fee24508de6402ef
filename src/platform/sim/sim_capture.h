// Screen capture of the simulated desktop. Handlers run once each on a thread of this
// service; the threads are joined at the next request and when the service goes away.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/common/png_encoder.h"
#include "platform/screen_capture.h"

namespace quelt {
class SimState;
}

namespace quelt::sim {

// The fixed pattern of every capture: width x height RGBA pixels.
CapturedImage capturePattern(int width, int height);

// The picture in a PNG file of exactly width x height pixels, as RGBA; nothing, with the reason
// in problem, when the file cannot be read, is no PNG, or has another size.
std::shared_ptr<const CapturedImage> readPngPicture(const std::string& file, int width, int height,
                                                    std::string& problem);

class SimScreenCapture : public ScreenCapture {
 public:
  // PNG encoding runs on pool.
  SimScreenCapture(SimState& state, WorkPool& pool) : state_(state), encoder_(pool) {}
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
  PngEncoder encoder_;
  std::mutex threadsMutex_;
  std::vector<std::thread> threads_;
};

}  // namespace quelt::sim
