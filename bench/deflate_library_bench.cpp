// Which deflate library compresses the strips of a capture's PNG: zlib, ISA-L's igzip and
// libdeflate, each on the same UP-filtered rows of the UI-like 4K screen, one strip after
// another on one thread, every strip but the last ended so that the next can follow it in one
// stream. Time per whole image and its compressed size; "primed" strips start with the 32 KiB
// before them as their dictionary. libdeflate can only write whole streams (its last block is
// final), so its strips could not be joined: it is measured to see what that costs.
#include <benchmark/benchmark.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <vector>

#include "platform/common/png_encoder_rows.h"
#include "ui_screen.h"

namespace quelt {
namespace {

constexpr size_t kStripBytes = 256 * 1024;
constexpr size_t kWindow = 32 * 1024;

struct Filtered {
  std::vector<uint8_t> bytes;
  size_t rowBytes = 0;
};

const Filtered& filteredScreen() {
  static const Filtered filtered = [] {
    const CapturedImage& image = bench::uiScreen(3840, 2160);
    Filtered f;
    f.rowBytes = filteredRowBytes(image.width, false);
    f.bytes.resize(f.rowBytes * image.height);
    filterRowsUp(image, 0, image.height, false, f.bytes.data());
    return f;
  }();
  return filtered;
}

enum Library { kZlib, kIsal, kLibdeflate };

// Arguments: library, level, primed.
void BM_DeflateLibrary(benchmark::State& state) {
  const Filtered& f = filteredScreen();
  const auto library = Library(state.range(0));
  const int level = int(state.range(1));
  const bool primed = state.range(2) != 0;
  const size_t rowsPerStrip = std::max<size_t>(1, kStripBytes / f.rowBytes);
  const size_t stripBytes = rowsPerStrip * f.rowBytes;
  std::vector<uint8_t> out(compressBound(stripBytes) + 1024);
  std::vector<uint8_t> levelBuf(ISAL_DEF_LVL3_DEFAULT);
  libdeflate_compressor* ld = libdeflate_alloc_compressor(level);
  size_t total = 0;
  for (auto _ : state) {
    total = 0;
    for (size_t start = 0; start < f.bytes.size(); start += stripBytes) {
      const size_t n = std::min(stripBytes, f.bytes.size() - start);
      const bool last = start + n == f.bytes.size();
      uint8_t* in = const_cast<uint8_t*>(f.bytes.data() + start);
      const size_t dict = primed ? std::min(start, kWindow) : 0;
      if (library == kZlib) {
        z_stream z{};
        deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        if (dict) deflateSetDictionary(&z, in - dict, uInt(dict));
        z.next_in = in;
        z.avail_in = uInt(n);
        z.next_out = out.data();
        z.avail_out = uInt(out.size());
        deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
        total += out.size() - z.avail_out;
        deflateEnd(&z);
      } else if (library == kIsal) {
        isal_zstream z;
        isal_deflate_init(&z);
        z.level = uint32_t(level);
        z.level_buf = levelBuf.data();
        z.level_buf_size = uint32_t(levelBuf.size());
        if (dict) isal_deflate_set_dict(&z, in - dict, uint32_t(dict));
        z.next_in = in;
        z.avail_in = uint32_t(n);
        z.next_out = out.data();
        z.avail_out = uint32_t(out.size());
        z.end_of_stream = last;
        z.flush = last ? NO_FLUSH : SYNC_FLUSH;
        isal_deflate(&z);
        total += out.size() - z.avail_out;
      } else {
        total += libdeflate_deflate_compress(ld, in, n, out.data(), out.size());
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  libdeflate_free_compressor(ld);
  static const char* names[] = {"zlib", "isa-l", "libdeflate"};
  state.SetLabel(std::string(names[library]) + (primed ? " primed" : ""));
  state.counters["KiB"] = double(total) / 1024;
}
BENCHMARK(BM_DeflateLibrary)
    ->Args({kZlib, 1, 0})
    ->Args({kZlib, 1, 1})
    ->Args({kIsal, 1, 0})
    ->Args({kIsal, 1, 1})
    ->Args({kIsal, 2, 1})
    ->Args({kIsal, 3, 1})
    ->Args({kLibdeflate, 1, 0})
    ->Args({kLibdeflate, 2, 0})
    ->Args({kLibdeflate, 3, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelt
