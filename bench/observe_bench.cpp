// Observing a 2000-node tree on the simulated desktop, response line included, and its two
// halves: walking the tree into the record, and writing the record (straight, and by way of
// a JSON document as responses once were).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/quelt_desktop_control_helper.h"
#include "observation/record_json.h"
#include "observation/record_writer.h"
#include "platform/sim/sim_desktop.h"
#include "protocol/response_writer.h"

namespace quelt {
namespace {

// A window with 40 rows of 10 cells, each cell with a text and an image, plus a toolbar:
// 1 + 40 * (1 + 10 * 4) + ... nodes, of which the snapshot keeps the first 2000.
Json largeDesktop() {
  Json rows = Json::array();
  for (int r = 0; r < 60; ++r) {
    Json cells = Json::array();
    for (int c = 0; c < 10; ++c) {
      const double x = 20 + c * 90;
      const double y = 80 + r * 24;
      cells.push_back({{"role", "AXCell"},
                       {"frame", {x, y, 90, 24}},
                       {"children",
                        {{{"role", "AXStaticText"},
                          {"value", "Row " + std::to_string(r) + " / column " + std::to_string(c)},
                          {"frame", {x + 2, y + 2, 60, 20}}},
                         {{"role", "AXImage"},
                          {"description", "Status icon"},
                          {"frame", {x + 70, y + 4, 16, 16}}},
                         {{"role", "AXButton"},
                          {"title", "Open \"item\" \u2192"},
                          {"actions", {"AXPress"}},
                          {"frame", {x + 60, y + 4, 8, 16}}}}}});
    }
    rows.push_back({{"role", "AXRow"}, {"frame", {20, 80 + r * 24, 900, 24}}, {"children", cells}});
  }
  Json window = {
      {"label", "window"},
      {"role", "AXWindow"},
      {"title", "Inbox \u2014 1,204 messages"},
      {"frame", {0, 25, 1440, 875}},
      {"children",
       {{{"role", "AXToolbar"},
         {"children",
          {{{"role", "AXTextField"},
            {"subrole", "AXSearchField"},
            {"value", "from:someone@example.com"}},
           {{"role", "AXTextField"}, {"subrole", "AXSecureTextField"}, {"value", "x"}}}}},
        {{"role", "AXTable"}, {"children", rows}}}}};
  return Json{
      {"clock", {{"start", "2026-01-01T09:00:00Z"}}},
      {"applications",
       {{{"pid", 731},
         {"name", "Mail"},
         {"bundleIdentifier", "com.example.mail"},
         {"element",
          {{"attributes", {{"AXFocusedWindow", {{"ref", "window"}}}}}, {"children", {window}}}}}}}};
}

const std::string kObserveLine = R"({"id":"1","method":"observe","request":{"maxNodes":2000}})";
const Json kObserveRequest = {{"maxNodes", 2000}};

int64_t countNodes(const NodeRecord& node) {
  int64_t n = 1;
  for (const NodeRecord& child : node.children) n += countNodes(child);
  return n;
}

struct Fixture {
  Fixture()
      : desktop(SimDesktop::fromJson(largeDesktop())),
        helper(desktop->platform()),
        record(helper.observe(kObserveRequest)) {}
  std::unique_ptr<SimDesktop> desktop;
  QueltDesktopControlHelper helper;
  ObservationRecord record;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The whole request: parse, resolve the foreground, walk 2000 elements, write the line.
void BM_Observe2000Nodes(benchmark::State& state) {
  Fixture& f = fixture();
  size_t bytes = 0;
  QueltDesktopControlHelper::ResponseBuffers buffer;
  for (auto _ : state) {
    const QueltDesktopControlHelper::ResponseLine line = f.helper.respond(kObserveLine, buffer);
    bytes = 0;
    for (const std::string_view piece : line.pieces()) bytes += piece.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["nodes"] = static_cast<double>(countNodes(*f.record.accessibilityTree));
  state.counters["lineBytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Observe2000Nodes)->Unit(benchmark::kMillisecond);

// The walk alone: the observation record of 2000 nodes, nothing written.
void BM_ObserveRecord2000Nodes(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(f.helper.observe(kObserveRequest));
}
BENCHMARK(BM_ObserveRecord2000Nodes)->Unit(benchmark::kMillisecond);

// Writing alone: the record straight into response text.
void BM_WriteObservationRecord(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    std::string out;
    JsonWriter writer(out);
    writeRecord(writer, f.record);
    writer.finish();
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_WriteObservationRecord)->Unit(benchmark::kMillisecond);

// Writing alone into a buffer kept from the run before: no growing.
void BM_WriteObservationRecordReused(benchmark::State& state) {
  Fixture& f = fixture();
  std::string out;
  for (auto _ : state) {
    out.clear();
    JsonWriter writer(out);
    writeRecord(writer, f.record);
    writer.finish();
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_WriteObservationRecordReused)->Unit(benchmark::kMillisecond);

// The same text by way of the JSON document: building it, writing it, freeing it.
void BM_WriteObservationDocument(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) benchmark::DoNotOptimize(serializeJson(toJson(f.record)));
}
BENCHMARK(BM_WriteObservationDocument)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelt
