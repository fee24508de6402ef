// The rows a PNG encoder compresses: each image row converted to 8-bit RGB or RGBA and
// prefixed with its filter type byte, filtered with UP (each byte less the byte above it).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/screen_capture.h"

namespace quelt {

// True when every pixel is fully opaque, looking at the rows [firstRow, endRow) only.
bool rowsAreOpaque(const CapturedImage& image, int firstRow, int endRow);

// Bytes of one filtered row: the filter type byte and the pixels.
size_t filteredRowBytes(int width, bool withAlpha);

// Writes the filtered rows [firstRow, endRow) to out (filteredRowBytes() each), as RGBA when
// withAlpha, else as RGB. The row above firstRow is read from the image, so any range of rows
// can be filtered on its own.
void filterRowsUp(const CapturedImage& image, int firstRow, int endRow, bool withAlpha,
                  uint8_t* out);

}  // namespace quelt
