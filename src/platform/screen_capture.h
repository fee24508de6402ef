// The asynchronous screen-capture service. Completion handlers run on a thread other than the
// caller's, exactly once per request.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quelt {

struct CaptureDisplay {
  uint32_t displayID = 0;
  int width = 0;  // points
  int height = 0;
};

struct ShareableContent {
  std::vector<CaptureDisplay> displays;
};

struct CaptureError {
  std::string localizedDescription;
};

// The order of the four bytes of each pixel in memory.
enum class PixelLayout : uint8_t {
  rgba,  // red, green, blue, alpha
  bgrx,  // blue, green, red, one unused byte (opaque): what X servers commonly hold
};

// A captured image: rows of 4-byte pixels in `layout` order, top row first, stride = width * 4.
struct CapturedImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  PixelLayout layout = PixelLayout::rgba;
};

class ScreenCapture {
 public:
  virtual ~ScreenCapture() = default;

  using ContentHandler =
      std::function<void(std::optional<ShareableContent>, std::optional<CaptureError>)>;
  using ImageHandler =
      std::function<void(std::shared_ptr<const CapturedImage>, std::optional<CaptureError>)>;

  // On-screen windows only, desktop windows included.
  virtual void getShareableContent(ContentHandler handler) = 0;
  // Captures the whole display (no application or window excluded) at width x height pixels.
  virtual void captureImage(const CaptureDisplay& display, int width, int height, bool showsCursor,
                            ImageHandler handler) = 0;
  // PNG file bytes of the image, or nothing when encoding fails.
  virtual std::optional<std::vector<uint8_t>> pngRepresentation(const CapturedImage& image) = 0;
};

}  // namespace quelt
