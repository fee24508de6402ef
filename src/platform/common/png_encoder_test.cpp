#include "platform/common/png_encoder.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <tuple>

#include <gtest/gtest.h>

#include "platform/common/work_pool.h"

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

// The same pixels in the X server's byte order.
CapturedImage asBgrx(const CapturedImage& rgba) {
  CapturedImage image = rgba;
  image.layout = PixelLayout::bgrx;
  for (size_t i = 0; i < image.rgba.size(); i += 4) {
    std::swap(image.rgba[i], image.rgba[i + 2]);
    image.rgba[i + 3] = 0;  // unused, whatever it holds
  }
  return image;
}

// The zlib stream of the IDAT chunks, inflated by zlib itself, which checks the Adler-32.
std::optional<std::vector<uint8_t>> inflatedIdat(const std::vector<uint8_t>& png) {
  std::vector<uint8_t> stream;
  for (size_t at = 8; at + 12 <= png.size();) {
    const size_t length =
        size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
    if (std::memcmp(&png[at + 4], "IDAT", 4) == 0)
      stream.insert(stream.end(), &png[at + 8], &png[at + 8] + length);
    at += 12 + length;
  }
  std::vector<uint8_t> out(1 << 24);
  uLongf size = out.size();
  if (uncompress(out.data(), &size, stream.data(), stream.size()) != Z_OK) return std::nullopt;
  out.resize(size);
  return out;
}

TEST(PngEncoder, EveryStripLayoutDecodesToTheExactPixels) {
  const int stripRows = PngEncoder::rowsPerStrip(301, false);
  const int alphaStripRows = PngEncoder::rowsPerStrip(301, true);
  WorkPool one(1), many(5);
  PngEncoder alone(one), together(many);
  for (auto [width, height, opaque] : {std::tuple{1, 1, true},
                                       {1, 1, false},
                                       {7, 3, true},
                                       {7, 3, false},
                                       {301, stripRows - 1, true},
                                       {301, stripRows, true},
                                       {301, stripRows + 1, true},
                                       {301, 2 * stripRows + 1, true},
                                       {301, alphaStripRows + 1, false},
                                       {301, 3 * alphaStripRows, false},
                                       {30000, 3, true}}) {
    const CapturedImage image = pattern(width, height, opaque);
    std::vector<CapturedImage> inputs = {image};
    if (opaque) inputs.push_back(asBgrx(image));
    for (const CapturedImage& input : inputs) {
      SCOPED_TRACE(testing::Message() << width << "x" << height << (opaque ? " RGB" : " RGBA")
                                      << (input.layout == PixelLayout::bgrx ? " BGRX" : ""));
      std::optional<std::vector<uint8_t>> png = together.encode(input);
      ASSERT_TRUE(png);
      EXPECT_EQ(png, alone.encode(input)) << "the same file whatever the pool's size";
      std::optional<CapturedImage> back = decode(*png);
      ASSERT_TRUE(back);
      EXPECT_EQ(back->width, width);
      EXPECT_EQ(back->height, height);
      EXPECT_EQ(back->rgba, image.rgba);
      EXPECT_TRUE(inflatedIdat(*png));
    }
  }
}

TEST(PngEncoder, ReusedBuffersLeaveNothingOfTheImageBefore) {
  WorkPool pool(3);
  PngEncoder encoder(pool);
  const CapturedImage large = pattern(640, 480, false), small = pattern(33, 20, true);
  const std::optional<std::vector<uint8_t>> first = encoder.encode(large);
  std::optional<CapturedImage> back = decode(*encoder.encode(small));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->rgba, small.rgba);
  EXPECT_EQ(encoder.encode(large), first);
}

TEST(PngEncoder, StaysWithinAFewPercentOfLibpng) {
  // Text-like content: flat runs, repeated shapes and noise.
  CapturedImage image = pattern(800, 600, true);
  for (size_t i = 0; i < image.rgba.size(); ++i)
    if ((i / 4) % 800 < 600 && i % 4 != 3) image.rgba[i] = (i / 4 / 800) % 16 < 12 ? 0xF0 : 0x20;
  WorkPool pool(2);
  const size_t strips = PngEncoder(pool).encode(image)->size();
  const size_t reference = encodePng(image)->size();
  EXPECT_LE(strips, reference * 105 / 100) << strips << " vs " << reference;
}

TEST(PngEncoder, StripsRefuseImagesTheyCannotDescribe) {
  WorkPool pool(2);
  PngEncoder encoder(pool);
  EXPECT_FALSE(encoder.encode(CapturedImage{0, 10, {}}));
  EXPECT_FALSE(encoder.encode(CapturedImage{2, 2, std::vector<uint8_t>(15)}));
}

}  // namespace
}  // namespace quelt
