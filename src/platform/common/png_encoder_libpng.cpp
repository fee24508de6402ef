// PNG through libpng on one thread, zlib level 1 and one fixed filter: the reference the
// strip encoder (png_encoder.cpp) is measured and checked against.
#include "platform/common/png_encoder.h"

#include <png.h>

#include <csetjmp>
#include <new>

namespace quelt {
namespace {

constexpr int kZlibLevel = 1;
// Every row gets this one filter. The adaptive default tries all five per row and dominates
// the encoding time; UP stays near its size at a quarter of its time, where NONE grows
// twentyfold on gradients (bench/capture_bench.cpp has the figures).
constexpr PngRowFilter kCaptureRowFilter = PngRowFilter::up;

int libpngFilters(PngRowFilter filter) {
  switch (filter) {
    case PngRowFilter::none:
      return PNG_FILTER_NONE;
    case PngRowFilter::up:
      return PNG_FILTER_UP;
    case PngRowFilter::adaptive:
      return PNG_ALL_FILTERS;
  }
  return PNG_FILTER_NONE;
}

struct Output {
  std::vector<uint8_t> bytes;
  bool outOfMemory = false;
  bool opaque = false;  // written as RGB
};

void writeBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<Output*>(png_get_io_ptr(png));
  try {
    out->bytes.insert(out->bytes.end(), data, data + length);
  } catch (const std::bad_alloc&) {
    out->outOfMemory = true;
  }
  // Raised outside the catch block: png_error leaves by longjmp.
  if (out->outOfMemory) png_error(png, "out of memory");
}

void flushBytes(png_structp) {}

// Screens are opaque: their alpha channel carries nothing, and leaving it out spares zlib a
// quarter of its input.
bool isOpaque(const CapturedImage& image) {
  const uint8_t* p = image.rgba.data();
  const uint8_t* end = p + image.rgba.size();
  uint8_t all = 0xFF;
  for (p += 3; p < end; p += 4) all &= *p;
  return all == 0xFF;
}

// libpng reports errors by longjmp; nothing with a destructor lives between setjmp and the
// jump, so no C++ object is skipped.
bool encodeInto(Output& out, const CapturedImage& image, int filters) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &out, writeBytes, flushBytes);
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.width),
               static_cast<png_uint_32>(image.height), 8,
               out.opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
  png_set_compression_level(png, kZlibLevel);
  // Larger IDAT chunks: fewer chunk headers and fewer calls into the output.
  png_set_compression_buffer_size(png, 1 << 17);
  png_write_info(png, info);
  // Rows stay RGBA; libpng drops the fourth byte of each pixel as it writes.
  if (out.opaque) png_set_filler(png, 0, PNG_FILLER_AFTER);
  const size_t stride = static_cast<size_t>(image.width) * 4;
  const uint8_t* row = image.rgba.data();
  for (int y = 0; y < image.height; ++y, row += stride) {
    png_write_row(png, row);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::optional<std::vector<uint8_t>> encodePng(const CapturedImage& image) {
  return encodePng(image, kCaptureRowFilter);
}

std::optional<std::vector<uint8_t>> encodePng(const CapturedImage& image, PngRowFilter filter) {
  if (image.width <= 0 || image.height <= 0 ||
      image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
    return std::nullopt;
  }
  Output out;
  try {
    // Screens compress to well under their raw size; this avoids most regrowth.
    out.bytes.reserve(image.rgba.size() / 4);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
  out.opaque = isOpaque(image);
  if (!encodeInto(out, image, libpngFilters(filter))) return std::nullopt;
  return std::move(out.bytes);
}

}  // namespace quelt
