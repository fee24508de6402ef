// PNG encoding and Base64 of whole screens, and the response line that carries them.
//
// The encoder's row filter is chosen here: BM_PngFilter compares one fixed filter (NONE, UP)
// with libpng's adaptive choice on the simulator's synthetic pattern (gradients) and on a
// UI-like screen (photographic wallpaper, windows, dense text, a photo), with time and size.
// Measured when the filter was chosen (RelWithDebInfo, 1920x1080, median of 3):
//   synthetic  NONE 41 ms 657 KiB   UP 18 ms 32 KiB     adaptive 74 ms 31 KiB
//   UI-like    NONE 55 ms 1263 KiB  UP 54 ms 1058 KiB   adaptive 101 ms 1028 KiB
// and on a real 1280x800 toolkit screen: NONE 13 ms 111 KiB, UP 16 ms 108 KiB, adaptive 30 ms.
// NONE is up to a fifth faster on flat UI content, but slow and twenty times larger on
// gradients; UP is never far from the adaptive size, so UP it is.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>

#include "app/quelt_desktop_control_helper.h"
#include "observation/base64.h"
#include "platform/common/png_encoder.h"
#include "platform/sim/sim_capture.h"
#include "platform/sim/sim_desktop.h"
#include "protocol/response_writer.h"
#include "ui_screen.h"

namespace quelt {
namespace {

enum Kind { kSynthetic = 0, kUiLike = 1 };

const CapturedImage& screen(Kind kind, int width, int height) {
  static std::map<std::tuple<int, int, int>, CapturedImage> cache;
  auto key = std::tuple(int(kind), width, height);
  auto it = cache.find(key);
  if (it == cache.end()) {
    it = cache
             .emplace(key, kind == kSynthetic ? sim::capturePattern(width, height)
                                              : bench::uiScreen(width, height))
             .first;
  }
  return it->second;
}

// Arguments: kind, filter (0 NONE, 1 UP, 2 adaptive), width, height.
void BM_PngFilter(benchmark::State& state) {
  const CapturedImage& image =
      screen(Kind(state.range(0)), int(state.range(2)), int(state.range(3)));
  const PngRowFilter filter = PngRowFilter(state.range(1));
  size_t bytes = 0;
  for (auto _ : state) {
    std::optional<std::vector<uint8_t>> png = encodePng(image, filter);
    bytes = png->size();
    benchmark::DoNotOptimize(png);
  }
  static const char* kinds[] = {"synthetic", "ui-like"};
  static const char* filters[] = {"NONE", "UP", "adaptive"};
  state.SetLabel(std::string(kinds[state.range(0)]) + " " + filters[state.range(1)]);
  state.counters["pngKiB"] = double(bytes) / 1024;
}
BENCHMARK(BM_PngFilter)
    ->ArgsProduct({{kSynthetic, kUiLike}, {0, 1, 2}, {1920}, {1080}})
    ->Args({kUiLike, 0, 3840, 2160})
    ->Args({kUiLike, 1, 3840, 2160})
    ->Unit(benchmark::kMillisecond);

// What a capture costs once the image is there: PNG, Base64, and the record written into
// its response line (every "/" escaped on the way).
void BM_CaptureEncodeAndWrite(benchmark::State& state) {
  const CapturedImage& image = screen(kUiLike, int(state.range(0)), int(state.range(1)));
  size_t lineBytes = 0;
  for (auto _ : state) {
    std::optional<std::vector<uint8_t>> png = encodePng(image);
    Json record = {{"mimeType", "image/png"},
                   {"width", image.width},
                   {"height", image.height},
                   {"data", base64Encode(png->data(), png->size())},
                   {"redacted", false}};
    std::optional<std::string> line = serializeJson(record);
    lineBytes = line->size();
    benchmark::DoNotOptimize(line);
  }
  state.counters["lineMiB"] = double(lineBytes) / (1 << 20);
}
BENCHMARK(BM_CaptureEncodeAndWrite)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);

// The parts alone, on the PNG of the UI-like screen.
void BM_Base64(benchmark::State& state) {
  const std::vector<uint8_t> png =
      *encodePng(screen(kUiLike, int(state.range(0)), int(state.range(1))));
  for (auto _ : state) benchmark::DoNotOptimize(base64Encode(png.data(), png.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(png.size()));
}
BENCHMARK(BM_Base64)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

void BM_WriteCaptureRecord(benchmark::State& state) {
  const std::vector<uint8_t> png =
      *encodePng(screen(kUiLike, int(state.range(0)), int(state.range(1))));
  std::string data = base64Encode(png.data(), png.size());
  const auto size = static_cast<int64_t>(data.size());
  const Json record = {{"data", std::move(data)}};
  for (auto _ : state) benchmark::DoNotOptimize(serializeJson(record));
  state.SetBytesProcessed(int64_t(state.iterations()) * size);
}
BENCHMARK(BM_WriteCaptureRecord)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);

// The whole observe with a capture on the simulated desktop (its synthetic pattern), from the
// request line to the response line.
void BM_ObserveWithCapture(benchmark::State& state) {
  Json desktopFile = {
      {"screen",
       {{"displays", {{{"displayID", 1}, {"width", state.range(0)}, {"height", state.range(1)}}}}}},
      {"applications", {{{"pid", 1}, {"name", "Finder"}, {"element", Json::object()}}}}};
  auto desktop = SimDesktop::fromJson(desktopFile);
  QueltDesktopControlHelper helper(desktop->platform());
  const std::string request =
      R"({"id":"1","method":"observe","request":{"includeScreenCapture":true}})";
  for (auto _ : state) benchmark::DoNotOptimize(helper.respond(request));
}
BENCHMARK(BM_ObserveWithCapture)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelt
