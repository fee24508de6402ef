// The MCP server's per-observation mark work on a dense window: numbering 2000 nodes against
// the previous observation's elements after a list shifted by one row, and placing and drawing
// the labels of 2000 nodes packed tighter than labels fit (the placement's worst case).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "mcp/mark_registry.h"
#include "mcp/set_of_marks.h"

namespace quelt::mcp {
namespace {

constexpr int kNodes = 2000;

// A window and a list of rows of 20 points: a text and a "Delete" button each, the rows' elements
// numbered from first.
std::vector<MarkedNode> rows(int first, int width) {
  std::vector<MarkedNode> nodes;
  MarkedNode window;
  window.role = "AXWindow";
  window.title = "List";
  window.bounds = Rect{{0, 0}, {double(width), double(kNodes / 2 * 20)}};
  window.element = Element(std::make_shared<const int>(-1));
  window.elementId = "ax:1:focused-window";
  window.hasChildren = true;
  nodes.push_back(window);
  for (int i = 0; nodes.size() < kNodes; ++i) {
    for (int part = 0; part < 2; ++part) {
      MarkedNode node;
      node.parent = 0;
      node.depth = 1;
      node.role = part == 0 ? "AXStaticText" : "AXButton";
      if (part == 0) node.value = "Row " + std::to_string(first + i);
      if (part == 1) node.title = "Delete";
      node.bounds =
          part == 0 ? Rect{{10, i * 20.0}, {300, 20}} : Rect{{400, i * 20.0 + 2}, {60, 16}};
      node.element = Element(std::make_shared<const int>((first + i) * 2 + part));
      node.elementId = "ax:1:focused-window/" + std::to_string(i * 2 + part);
      nodes.push_back(std::move(node));
    }
  }
  return nodes;
}

bool same(const Element& a, const Element& b) { return *a.as<int>() == *b.as<int>(); }

void BM_AssignMarksAfterAShift(benchmark::State& state) {
  const std::vector<MarkedNode> before = rows(0, 640), after = rows(1, 640);
  for (auto _ : state) {
    MarkRegistry registry(same);
    registry.assign(before);
    benchmark::DoNotOptimize(registry.assign(after));
  }
}
BENCHMARK(BM_AssignMarksAfterAShift)->Unit(benchmark::kMillisecond);

void BM_DrawDenseMarks(benchmark::State& state) {
  std::vector<MarkedNode> nodes = rows(0, 1568);
  for (size_t i = 0; i < nodes.size(); ++i) nodes[i].mark = int64_t(i) + 1;
  CapturedImage blank{1568, 980, std::vector<uint8_t>(size_t(1568) * 980 * 4, 200)};
  size_t drawn = 0, labelled = 0;
  for (auto _ : state) {
    CapturedImage image = blank;
    const std::vector<DrawnMark> marks = drawMarks(image, nodes, 10.0);
    drawn = marks.size();
    labelled = 0;
    for (const DrawnMark& mark : marks) labelled += mark.label ? 1 : 0;
  }
  state.counters["drawn"] = double(drawn);
  state.counters["labelled"] = double(labelled);
}
BENCHMARK(BM_DrawDenseMarks)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelt::mcp
