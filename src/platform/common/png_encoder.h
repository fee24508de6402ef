// PNG encoding shared by every backend's capture service.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/screen_capture.h"

namespace quelt {

// PNG file bytes of an RGBA image, or nothing when it cannot be encoded.
std::optional<std::vector<uint8_t>> encodePng(const CapturedImage& image);

// The row filters libpng may use: one fixed filter, or its adaptive choice among all five.
// encodePng(image) uses the one measured best for screens; the others are there to compare.
enum class PngRowFilter { none, up, adaptive };
std::optional<std::vector<uint8_t>> encodePng(const CapturedImage& image, PngRowFilter filter);

}  // namespace quelt
