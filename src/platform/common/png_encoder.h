// PNG encoding shared by every backend's capture service.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/screen_capture.h"

namespace quelt {

class WorkPool;

// Encodes captures as PNG with the rows split into strips compressed at once on a work pool.
// Every strip but the last ends in a sync flush, so the strips join into one zlib stream
// whose Adler-32 is combined from theirs; each strip becomes one IDAT chunk. The output does
// not depend on the pool's size. Scratch buffers are kept for the next image of the same or a
// smaller size, so repeated captures allocate only their result. One image at a time.
class PngEncoder {
 public:
  explicit PngEncoder(WorkPool& pool);
  ~PngEncoder();
  PngEncoder(const PngEncoder&) = delete;
  PngEncoder& operator=(const PngEncoder&) = delete;

  // PNG file bytes of the image, or nothing when it cannot be encoded (an impossible size,
  // no memory).
  std::optional<std::vector<uint8_t>> encode(const CapturedImage& image);

  // Rows of filtered data each strip holds at most, for an image of this width.
  static int rowsPerStrip(int width, bool withAlpha);

 private:
  struct Strip;
  struct Worker;
  WorkPool& pool_;
  std::vector<Strip> strips_;
  std::vector<std::unique_ptr<Worker>> workers_;
  std::vector<char> opaque_;
};

// PNG file bytes through libpng on one thread (zlib level 1, one filter for every row): the
// reference that PngEncoder is measured and checked against.
std::optional<std::vector<uint8_t>> encodePng(const CapturedImage& image);

// The row filters libpng may use: one fixed filter, or its adaptive choice among all five.
// encodePng(image) uses the one measured best for screens; the others are there to compare.
enum class PngRowFilter { none, up, adaptive };
std::optional<std::vector<uint8_t>> encodePng(const CapturedImage& image, PngRowFilter filter);

}  // namespace quelt
