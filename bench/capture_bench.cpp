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

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/quelt_desktop_control_helper.h"
#include "observation/base64.h"
#include "observation/record_writer.h"
#include "platform/common/png_encoder.h"
#include "platform/common/work_pool.h"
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

// A whole screen's encoded line the way a response is written: the capture record through the
// streaming writer, Base64 fused with writing the text (every "/" escaped on the way). The PNG
// moves into the record as the capture service hands it over.
size_t encodeAndWrite(const CapturedImage& image, std::vector<uint8_t> png) {
  CaptureRecord record;
  record.width = image.width;
  record.height = image.height;
  record.png = std::move(png);
  std::string line;
  JsonWriter writer(line);
  writeRecord(writer, record);
  writer.finish();
  benchmark::DoNotOptimize(line);
  return line.size();
}

double medianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// What a capture costs once the image is there, with the goals it is held to: on the UI-like
// 4K screen PNG+Base64+line under 40 ms with a worker per core and under 150 ms with two
// (run under `taskset -c 0,1` too, so that two cores are all there is), and a PNG at most 5%
// larger than libpng's level-1 file. Arguments: width, height, workers (0: one per core;
// -1: libpng on this thread, the encoder before the strips).
void BM_CaptureEncodeAndWrite(benchmark::State& state) {
  const CapturedImage& image = screen(kUiLike, int(state.range(0)), int(state.range(1)));
  const int64_t workers = state.range(2);
  WorkPool pool(workers > 0 ? size_t(workers) : WorkPool::defaultSize());
  PngEncoder encoder(pool);
  const size_t libpngBytes = encodePng(image)->size();
  size_t lineBytes = 0, pngBytes = 0;
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::optional<std::vector<uint8_t>> png =
        workers < 0 ? encodePng(image) : encoder.encode(image);
    pngBytes = png->size();
    lineBytes = encodeAndWrite(image, std::move(*png));
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
  }
  const double goalMs = pool.size() <= 2 ? 150 : 40;
  const double median = medianOf(ms);
  const double sizeRatio = double(pngBytes) / double(libpngBytes);
  state.counters["medianMs"] = median;
  state.counters["pngKiB"] = double(pngBytes) / 1024;
  state.counters["vsLibpng"] = sizeRatio;
  state.counters["lineMiB"] = double(lineBytes) / (1 << 20);
  if (workers < 0) {
    state.SetLabel("libpng, one thread");
  } else if (image.width == 3840 && workers != 1) {
    state.SetLabel(std::to_string(pool.size()) + " workers; goal " + std::to_string(int(goalMs)) +
                   " ms " + (median < goalMs ? "met" : "MISSED") + ", size goal " +
                   (sizeRatio <= 1.05 ? "met" : "MISSED"));
  } else {
    state.SetLabel(std::to_string(pool.size()) + " workers");
  }
}
BENCHMARK(BM_CaptureEncodeAndWrite)
    ->ArgsProduct({{1920}, {1080}, {-1, 2, 0}})
    ->ArgsProduct({{3840}, {2160}, {-1, 1, 2, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Peak memory over 20 consecutive 4K captures (PNG, Base64, line), after the first, second
// and last: buffers are reused, so the peak does not grow. The kernel's peak (VmHWM) is reset
// first.
size_t peakResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6));
  }
  return 0;
}

void BM_TwentyCapturesPeakMemory(benchmark::State& state) {
  const CapturedImage& image = screen(kUiLike, 3840, 2160);
  double afterFirst = 0, afterSecond = 0, afterTwenty = 0;
  for (auto _ : state) {
    WorkPool pool;
    PngEncoder encoder(pool);
    std::ofstream("/proc/self/clear_refs") << "5";
    for (int i = 0; i < 20; ++i) {
      encodeAndWrite(image, *encoder.encode(image));
      if (i == 0) afterFirst = double(peakResidentKiB());
      if (i == 1) afterSecond = double(peakResidentKiB());
    }
    afterTwenty = double(peakResidentKiB());
  }
  state.counters["peakAfter1MiB"] = afterFirst / 1024;
  state.counters["peakAfter2MiB"] = afterSecond / 1024;
  state.counters["peakAfter20MiB"] = afterTwenty / 1024;
  state.counters["growthMiB"] = (afterTwenty - afterFirst) / 1024;
  // The allocator may settle over the first few; a leak or a buffer per capture would add
  // megabytes each time (a 4K image is 32 MiB).
  state.SetLabel(afterTwenty - afterSecond < 1024 ? "bounded" : "GROWS");
}
BENCHMARK(BM_TwentyCapturesPeakMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// The parts alone, on the PNG of the UI-like screen.
void BM_Base64(benchmark::State& state) {
  const std::vector<uint8_t> png =
      *encodePng(screen(kUiLike, int(state.range(0)), int(state.range(1))));
  for (auto _ : state) benchmark::DoNotOptimize(base64Encode(png.data(), png.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(png.size()));
}
BENCHMARK(BM_Base64)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// The record of a screen's PNG written as a response writes it, Base64 fused with the text.
void BM_WriteCaptureRecord(benchmark::State& state) {
  const CapturedImage& image = screen(kUiLike, int(state.range(0)), int(state.range(1)));
  CaptureRecord record;
  record.width = image.width;
  record.height = image.height;
  record.png = *encodePng(image);
  std::string line;
  for (auto _ : state) {
    line.clear();
    JsonWriter writer(line);
    writeRecord(writer, record);
    writer.finish();
    benchmark::DoNotOptimize(line);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(record.png.size()));
}
BENCHMARK(BM_WriteCaptureRecord)
    ->Args({1920, 1080})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMillisecond);

// The whole observe with a capture on the simulated desktop, from the request line to the
// response line: its synthetic pattern (argument 0), or the UI-like screen shown as the
// display's picture (1).
void BM_ObserveWithCapture(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  Json display = {{"displayID", 1}, {"width", width}, {"height", height}};
  const std::string picture = "/tmp/quelt_capture_bench_" + std::to_string(getpid()) + ".png";
  if (state.range(2) == 1) {
    const std::vector<uint8_t> png = *encodePng(screen(kUiLike, width, height));
    std::ofstream(picture, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    display["image"] = picture;
  }
  Json desktopFile = {
      {"screen", {{"displays", {display}}}},
      {"applications", {{{"pid", 1}, {"name", "Finder"}, {"element", Json::object()}}}}};
  auto desktop = SimDesktop::fromJson(desktopFile);
  std::remove(picture.c_str());
  QueltDesktopControlHelper helper(desktop->platform());
  const std::string request =
      R"({"id":"1","method":"observe","request":{"includeScreenCapture":true}})";
  for (auto _ : state) benchmark::DoNotOptimize(helper.respond(request));
  state.SetLabel(state.range(2) == 1 ? "ui-like picture" : "pattern");
}
BENCHMARK(BM_ObserveWithCapture)
    ->ArgsProduct({{1920}, {1080}, {0, 1}})
    ->ArgsProduct({{3840}, {2160}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace quelt
