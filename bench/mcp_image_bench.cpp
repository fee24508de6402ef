// The MCP server's screenshot path: a full capture scaled down to the size agents' hosts take,
// the marks drawn on it, and the PNG of the result, against encoding the full capture.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "mcp/image_scaling.h"
#include "mcp/set_of_marks.h"
#include "platform/common/png_encoder.h"
#include "platform/common/work_pool.h"

namespace quelt::mcp {
namespace {

// Flat panels with a few gradients and fine lines, like a desktop's windows and text.
CapturedImage screenLike(int width, int height) {
  CapturedImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 4, 255)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &image.rgba[(size_t(y) * width + x) * 4];
      const bool panel = (x / 480 + y / 270) % 2 == 0;
      const bool text = (y % 18) < 2 && (x % 9) < 6;
      p[0] = text ? 30 : panel ? 240 : uint8_t(x * 255 / width);
      p[1] = text ? 30 : panel ? 240 : uint8_t(y * 255 / height);
      p[2] = text ? 30 : 250;
    }
  }
  return image;
}

std::vector<MarkedNode> gridOfNodes(int count, int width, int height) {
  std::vector<MarkedNode> nodes;
  for (int i = 0; i < count; ++i) {
    MarkedNode node;
    node.mark = i + 1;
    node.bounds = Rect{{double(i * 97 % width), double(i * 53 % height)}, {120, 28}};
    nodes.push_back(node);
  }
  return nodes;
}

void BM_ScaleMarkEncode(benchmark::State& state) {
  const CapturedImage full = screenLike(3840, 2160);
  const ImageFit fit = fitImage(full.width, full.height, 1568);
  const std::vector<MarkedNode> nodes = gridOfNodes(400, 3840, 2160);
  size_t bytes = 0, labelled = 0;
  for (auto _ : state) {
    CapturedImage image = scaleDown(full, fit.width, fit.height);
    labelled = 0;
    for (const DrawnMark& mark : drawMarks(image, nodes, fit.scale)) labelled += mark.label ? 1 : 0;
    bytes = encodePng(image)->size();
  }
  state.counters["KiB"] = double(bytes) / 1024;
  state.counters["labelled"] = double(labelled);
}
BENCHMARK(BM_ScaleMarkEncode)->Unit(benchmark::kMillisecond);

void BM_ScaleOnly(benchmark::State& state) {
  const CapturedImage full = screenLike(3840, 2160);
  const ImageFit fit = fitImage(full.width, full.height, 1568);
  for (auto _ : state) benchmark::DoNotOptimize(scaleDown(full, fit.width, fit.height));
}
BENCHMARK(BM_ScaleOnly)->Unit(benchmark::kMillisecond);

// The MCP server's path: strips of rows on a pool of one worker per core.
void BM_ScaleOnPool(benchmark::State& state) {
  const CapturedImage full = screenLike(3840, 2160);
  const ImageFit fit = fitImage(full.width, full.height, 1568);
  WorkPool pool;
  for (auto _ : state) benchmark::DoNotOptimize(scaleDown(full, fit.width, fit.height, &pool));
}
BENCHMARK(BM_ScaleOnPool)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeFullSize(benchmark::State& state) {
  const CapturedImage full = screenLike(3840, 2160);
  size_t bytes = 0;
  for (auto _ : state) bytes = encodePng(full)->size();
  state.counters["KiB"] = double(bytes) / 1024;
}
BENCHMARK(BM_EncodeFullSize)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelt::mcp
