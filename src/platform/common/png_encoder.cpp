// Placeholder until the encoder is built.
#include "platform/common/png_encoder.h"

namespace quelt {
std::optional<std::vector<uint8_t>> encodePng(const CapturedImage&) { return std::nullopt; }
}  // namespace quelt
