#include "platform/common/png_encoder_rows.h"

#include <cstring>
#include <vector>

namespace quelt {
namespace {

constexpr uint8_t kFilterUp = 2;

const uint8_t* rowAt(const CapturedImage& image, int y) {
  return image.rgba.data() + static_cast<size_t>(y) * image.width * 4;
}

// One source row as the PNG's channels. Kept in its own loop per layout so the compiler
// vectorises each.
void convertRow(const CapturedImage& image, int y, bool withAlpha, uint8_t* out) {
  const uint8_t* src = rowAt(image, y);
  const int width = image.width;
  if (image.layout == PixelLayout::bgrx) {
    for (int x = 0; x < width; ++x, src += 4, out += 3) {
      out[0] = src[2];
      out[1] = src[1];
      out[2] = src[0];
    }
  } else if (withAlpha) {
    std::memcpy(out, src, static_cast<size_t>(width) * 4);
  } else {
    for (int x = 0; x < width; ++x, src += 4, out += 3) {
      out[0] = src[0];
      out[1] = src[1];
      out[2] = src[2];
    }
  }
}

}  // namespace

bool rowsAreOpaque(const CapturedImage& image, int firstRow, int endRow) {
  if (image.layout == PixelLayout::bgrx) return true;
  const uint8_t* p = rowAt(image, firstRow);
  const uint8_t* end = rowAt(image, endRow);
  uint8_t all = 0xFF;
  for (p += 3; p < end; p += 4) all &= *p;
  return all == 0xFF;
}

size_t filteredRowBytes(int width, bool withAlpha) {
  return 1 + static_cast<size_t>(width) * (withAlpha ? 4 : 3);
}

void filterRowsUp(const CapturedImage& image, int firstRow, int endRow, bool withAlpha,
                  uint8_t* out) {
  const size_t rowBytes = filteredRowBytes(image.width, withAlpha) - 1;
  // The row above, converted; zeros above the first row, where UP leaves the bytes as they are.
  std::vector<uint8_t> above(rowBytes, 0);
  if (firstRow > 0) convertRow(image, firstRow - 1, withAlpha, above.data());
  for (int y = firstRow; y < endRow; ++y) {
    out[0] = kFilterUp;
    uint8_t* current = out + 1;
    convertRow(image, y, withAlpha, current);
    for (size_t i = 0; i < rowBytes; ++i) {
      const uint8_t value = current[i];
      current[i] = static_cast<uint8_t>(value - above[i]);
      above[i] = value;
    }
    out += rowBytes + 1;
  }
}

}  // namespace quelt
