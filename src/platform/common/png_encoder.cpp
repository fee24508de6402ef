// The deflate library is ISA-L's igzip, chosen by measurement (bench/deflate_library_bench.cpp,
// the UI-like 4K screen in 256 KiB strips on one core): igzip level 1 takes 34 ms and writes
// 3.80 MB, zlib level 1 130 ms and 3.88 MB, libdeflate level 1 78 ms and 3.56 MB. igzip is
// four times zlib's speed at a smaller size; libdeflate writes only whole streams, whose last
// block is final, so its strips could not be joined into one stream at all.
#include "platform/common/png_encoder.h"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "platform/common/png_encoder_rows.h"
#include "platform/common/work_pool.h"

namespace quelt {
namespace {

// Filtered bytes per strip: small enough that a 4K screen makes some hundred strips to spread
// over the cores, large enough that the 32 KiB window lost at each strip start costs little.
constexpr size_t kStripBytes = 256 * 1024;
constexpr uint32_t kIsalLevel = 1;
// zlib header: deflate with a 32 KiB window, "fastest" level; (0x78 * 256 + 0x01) % 31 == 0.
constexpr uint8_t kZlibHeader[] = {0x78, 0x01};
constexpr uint8_t kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint8_t kIdat[] = {'I', 'D', 'A', 'T'};

// igzip refused the input or did not finish it within the output bound.
struct CompressionFailed {};

void putBigEndian(uint8_t* p, uint32_t value) {
  p[0] = static_cast<uint8_t>(value >> 24);
  p[1] = static_cast<uint8_t>(value >> 16);
  p[2] = static_cast<uint8_t>(value >> 8);
  p[3] = static_cast<uint8_t>(value);
}

uint32_t crc(uint32_t running, const uint8_t* bytes, size_t size) {
  return crc32_gzip_refl(running, bytes, size);
}

void appendChunk(std::vector<uint8_t>& out, const char (&type)[5], const uint8_t* data,
                 uint32_t size) {
  uint8_t header[8];
  putBigEndian(header, size);
  std::memcpy(header + 4, type, 4);
  out.insert(out.end(), header, header + 8);
  out.insert(out.end(), data, data + size);
  uint8_t check[4];
  putBigEndian(check, crc(crc(0, header + 4, 4), data, size));
  out.insert(out.end(), check, check + 4);
}

}  // namespace

// One strip's result, kept between images so its buffer is reused.
struct PngEncoder::Strip {
  // The chunk data, `size` bytes of `capacity`. Left uninitialised: the pages beyond what the
  // compressor writes are never touched.
  std::unique_ptr<uint8_t[]> deflated;
  size_t capacity = 0;
  size_t size = 0;
  uint32_t adler = 1;  // of the strip's filtered bytes
  uint32_t crc = 0;    // of "IDAT" and the chunk data
  size_t filteredBytes = 0;
};

// What one worker compresses with: the filtered rows of the strip in hand and igzip's state.
struct PngEncoder::Worker {
  std::vector<uint8_t> filtered;
  std::vector<uint8_t> levelBuffer = std::vector<uint8_t>(ISAL_DEF_LVL1_DEFAULT);
  isal_zstream stream;
};

PngEncoder::PngEncoder(WorkPool& pool) : pool_(pool) {}
PngEncoder::~PngEncoder() = default;

int PngEncoder::rowsPerStrip(int width, bool withAlpha) {
  return static_cast<int>(std::max<size_t>(1, kStripBytes / filteredRowBytes(width, withAlpha)));
}

std::optional<std::vector<uint8_t>> PngEncoder::encode(const CapturedImage& image) {
  // A strip holds at least one row, and igzip takes at most 4 GiB at a time.
  constexpr int kMaxWidth = 1 << 28;
  if (image.width <= 0 || image.height <= 0 || image.width > kMaxWidth ||
      image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4) {
    return std::nullopt;
  }
  try {
    // Screens carry no transparency; without alpha the compressor has a quarter less to do.
    // Opacity is decided per strip of the RGBA row size, then for the whole image.
    const int checkRows = rowsPerStrip(image.width, true);
    const size_t checks = (static_cast<size_t>(image.height) + checkRows - 1) / checkRows;
    bool withAlpha = false;
    if (image.layout == PixelLayout::rgba) {
      opaque_.assign(checks, 0);
      pool_.run(checks, [&](size_t i) {
        const int first = static_cast<int>(i) * checkRows;
        opaque_[i] = rowsAreOpaque(image, first, std::min(image.height, first + checkRows));
      });
      withAlpha = std::find(opaque_.begin(), opaque_.end(), 0) != opaque_.end();
    }

    const int rows = rowsPerStrip(image.width, withAlpha);
    const size_t rowBytes = filteredRowBytes(image.width, withAlpha);
    const size_t stripCount = (static_cast<size_t>(image.height) + rows - 1) / rows;
    if (strips_.size() < stripCount) strips_.resize(stripCount);
    while (workers_.size() < std::min(pool_.size(), stripCount)) {
      workers_.push_back(std::make_unique<Worker>());
    }

    // Each worker takes the next strip until none is left; strips land in their own slots,
    // so the output is the same whichever worker took which.
    std::atomic<size_t> nextStrip{0};
    const size_t workerCount = std::min(workers_.size(), stripCount);
    pool_.run(workerCount, [&](size_t w) {
      Worker& worker = *workers_[w];
      for (size_t s = nextStrip.fetch_add(1); s < stripCount; s = nextStrip.fetch_add(1)) {
        const int first = static_cast<int>(s) * rows;
        const int end = std::min(image.height, first + rows);
        const bool last = s + 1 == stripCount;
        const size_t inBytes = rowBytes * static_cast<size_t>(end - first);
        if (worker.filtered.size() < inBytes) worker.filtered.resize(inBytes);
        filterRowsUp(image, first, end, withAlpha, worker.filtered.data());

        Strip& strip = strips_[s];
        strip.filteredBytes = inBytes;
        strip.adler = isal_adler32(1, worker.filtered.data(), inBytes);
        // Stored blocks are the worst case: five bytes per 64 KiB block over the input.
        const size_t prefix = s == 0 ? sizeof kZlibHeader : 0;
        const size_t bound = prefix + inBytes + inBytes / 4096 + 1024;
        if (strip.capacity < bound) {
          strip.deflated = std::make_unique_for_overwrite<uint8_t[]>(bound);
          strip.capacity = bound;
        }
        if (prefix) std::memcpy(strip.deflated.get(), kZlibHeader, prefix);

        isal_zstream& z = worker.stream;
        isal_deflate_init(&z);
        z.level = kIsalLevel;
        z.level_buf = worker.levelBuffer.data();
        z.level_buf_size = static_cast<uint32_t>(worker.levelBuffer.size());
        z.next_in = worker.filtered.data();
        z.avail_in = static_cast<uint32_t>(inBytes);
        z.next_out = strip.deflated.get() + prefix;
        z.avail_out = static_cast<uint32_t>(bound - prefix);
        z.end_of_stream = last ? 1 : 0;
        z.flush = last ? NO_FLUSH : SYNC_FLUSH;
        if (isal_deflate(&z) != COMP_OK || z.avail_in != 0 || z.avail_out == 0 ||
            (last && z.internal_state.state != ZSTATE_END)) {
          throw CompressionFailed{};  // no PNG rather than a bad one
        }
        strip.size = bound - z.avail_out;
        strip.crc = crc(crc(0, kIdat, 4), strip.deflated.get(), strip.size);
      }
    });

    uint32_t adler = strips_[0].adler;
    size_t total = sizeof kSignature + 25 + 12 + 4;
    for (size_t s = 0; s < stripCount; ++s) {
      if (s > 0) adler = adler32_combine(adler, strips_[s].adler, strips_[s].filteredBytes);
      total += 12 + strips_[s].size;
    }
    uint8_t adlerBytes[4];
    putBigEndian(adlerBytes, adler);

    std::vector<uint8_t> out;
    out.reserve(total);
    out.insert(out.end(), kSignature, kSignature + sizeof kSignature);
    uint8_t header[13];
    putBigEndian(header, static_cast<uint32_t>(image.width));
    putBigEndian(header + 4, static_cast<uint32_t>(image.height));
    header[8] = 8;                             // bits per channel
    header[9] = withAlpha ? 6 : 2;             // RGBA or RGB
    header[10] = header[11] = header[12] = 0;  // deflate, adaptive filters, no interlace
    appendChunk(out, "IHDR", header, sizeof header);
    for (size_t s = 0; s < stripCount; ++s) {
      const Strip& strip = strips_[s];
      const bool last = s + 1 == stripCount;
      // The last chunk also carries the stream's Adler-32.
      const size_t length = strip.size + (last ? 4 : 0);
      uint8_t lengthBytes[4];
      putBigEndian(lengthBytes, static_cast<uint32_t>(length));
      out.insert(out.end(), lengthBytes, lengthBytes + 4);
      out.insert(out.end(), kIdat, kIdat + 4);
      out.insert(out.end(), strip.deflated.get(), strip.deflated.get() + strip.size);
      uint32_t check = strip.crc;
      if (last) {
        out.insert(out.end(), adlerBytes, adlerBytes + 4);
        check = crc(check, adlerBytes, 4);
      }
      uint8_t checkBytes[4];
      putBigEndian(checkBytes, check);
      out.insert(out.end(), checkBytes, checkBytes + 4);
    }
    appendChunk(out, "IEND", nullptr, 0);
    return out;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  } catch (const CompressionFailed&) {
    return std::nullopt;
  }
}

}  // namespace quelt
