// PNG encoding shared by every backend's capture service.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/screen_capture.h"

namespace quelt {

// PNG file bytes of an RGBA image, or nothing when it cannot be encoded.
std::optional<std::vector<uint8_t>> encodePng(const CapturedImage& image);

}  // namespace quelt
