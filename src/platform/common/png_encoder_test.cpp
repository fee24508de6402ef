#include "platform/common/png_encoder.h"

#include <png.h>

#include <cstring>
#include <tuple>

#include <gtest/gtest.h>

namespace quelt {
namespace {

CapturedImage pattern(int width, int height, bool opaque) {
  CapturedImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
  uint32_t state = 12345;
  for (size_t i = 0; i < image.rgba.size(); ++i) {
    state = state * 1103515245 + 12345;
    image.rgba[i] = opaque && i % 4 == 3 ? 0xFF : static_cast<uint8_t>(state >> 16);
  }
  return image;
}

// Decodes with libpng's own reader: the file is a PNG that any decoder takes back unchanged.
std::optional<CapturedImage> decode(const std::vector<uint8_t>& png) {
  png_image reader{};
  reader.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&reader, png.data(), png.size())) return std::nullopt;
  reader.format = PNG_FORMAT_RGBA;
  CapturedImage image{static_cast<int>(reader.width), static_cast<int>(reader.height),
                      std::vector<uint8_t>(PNG_IMAGE_SIZE(reader))};
  if (!png_image_finish_read(&reader, nullptr, image.rgba.data(), 0, nullptr)) return std::nullopt;
  return image;
}

TEST(PngEncoder, RoundTripsEveryPixelWithEachFilter) {
  for (PngRowFilter filter : {PngRowFilter::none, PngRowFilter::up, PngRowFilter::adaptive}) {
    for (auto [width, height, opaque] :
         {std::tuple{1, 1, true}, {7, 3, false}, {7, 3, true}, {300, 2, true}}) {
      const CapturedImage image = pattern(width, height, opaque);
      std::optional<std::vector<uint8_t>> png = encodePng(image, filter);
      ASSERT_TRUE(png);
      ASSERT_GE(png->size(), 8u);
      EXPECT_EQ(std::memcmp(png->data(), "\x89PNG\r\n\x1a\n", 8), 0);
      std::optional<CapturedImage> back = decode(*png);
      ASSERT_TRUE(back);
      EXPECT_EQ(back->width, width);
      EXPECT_EQ(back->height, height);
      EXPECT_EQ(back->rgba, image.rgba);
    }
  }
  std::optional<std::vector<uint8_t>> png = encodePng(pattern(5, 4, true));
  ASSERT_TRUE(png);
  std::optional<CapturedImage> back = decode(*png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->rgba, pattern(5, 4, true).rgba);
}

TEST(PngEncoder, RefusesImagesItCannotDescribe) {
  EXPECT_FALSE(encodePng(CapturedImage{0, 10, {}}));
  EXPECT_FALSE(encodePng(CapturedImage{2, 2, std::vector<uint8_t>(15)}));
}

}  // namespace
}  // namespace quelt
