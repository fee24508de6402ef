// Observing a 2000-node tree on the simulated desktop, response line included, against
// writing the same 2000 node records from plain structs with the same writer.
#include <benchmark/benchmark.h>

#include <charconv>
#include <string>
#include <vector>

#include "app/quelt_desktop_control_helper.h"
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

// A node record as plain data.
struct NodeRecord {
  std::string id;
  std::string role;
  std::optional<std::string> title;
  std::optional<std::string> value;
  bool enabled = true;
  bool focused = false;
  bool sensitive = false;
  std::optional<Rect> bounds;
  std::vector<NodeRecord> children;
};

NodeRecord fromJson(const Json& record) {
  NodeRecord node;
  node.id = record.at("id");
  node.role = record.at("role");
  if (record.contains("title")) node.title = record.at("title");
  if (record.contains("value")) node.value = record.at("value");
  node.enabled = record.at("enabled");
  node.focused = record.at("focused");
  node.sensitive = record.at("sensitive");
  if (record.contains("bounds")) {
    const Json& b = record.at("bounds");
    node.bounds = Rect{{b.at("x"), b.at("y")}, {b.at("width"), b.at("height")}};
  }
  for (const Json& child : record.at("children")) node.children.push_back(fromJson(child));
  return node;
}

int64_t countNodes(const NodeRecord& node) {
  int64_t n = 1;
  for (const NodeRecord& child : node.children) n += countNodes(child);
  return n;
}

Json toJson(const NodeRecord& node) {
  Json record = {
      {"id", node.id},           {"role", node.role},           {"enabled", node.enabled},
      {"focused", node.focused}, {"sensitive", node.sensitive}, {"children", Json::array()}};
  if (node.title) record["title"] = *node.title;
  if (node.value) record["value"] = *node.value;
  if (node.bounds) {
    record["bounds"] = {{"x", node.bounds->origin.x},
                        {"y", node.bounds->origin.y},
                        {"width", node.bounds->size.width},
                        {"height", node.bounds->size.height}};
  }
  Json& children = record["children"];
  for (const NodeRecord& child : node.children) children.push_back(toJson(child));
  return record;
}

void appendNumber(std::string& out, double d) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  out.append(buf, res.ptr);
}

// The records straight into text with the writer's string escaping: no JSON tree at all.
void appendRecord(std::string& out, const NodeRecord& node) {
  out += "{\"id\":";
  appendJsonString(out, node.id);
  out += ",\"role\":";
  appendJsonString(out, node.role);
  if (node.title) {
    out += ",\"title\":";
    appendJsonString(out, *node.title);
  }
  if (node.value) {
    out += ",\"value\":";
    appendJsonString(out, *node.value);
  }
  out += node.enabled ? ",\"enabled\":true" : ",\"enabled\":false";
  out += node.focused ? ",\"focused\":true" : ",\"focused\":false";
  out += node.sensitive ? ",\"sensitive\":true" : ",\"sensitive\":false";
  if (node.bounds) {
    out += ",\"bounds\":{\"x\":";
    appendNumber(out, node.bounds->origin.x);
    out += ",\"y\":";
    appendNumber(out, node.bounds->origin.y);
    out += ",\"width\":";
    appendNumber(out, node.bounds->size.width);
    out += ",\"height\":";
    appendNumber(out, node.bounds->size.height);
    out += '}';
  }
  out += ",\"children\":[";
  for (size_t i = 0; i < node.children.size(); ++i) {
    if (i > 0) out += ',';
    appendRecord(out, node.children[i]);
  }
  out += "]}";
}

struct Fixture {
  Fixture() : desktop(SimDesktop::fromJson(largeDesktop())), helper(desktop->platform()) {
    response = Json::parse(helper.respond(kObserveLine));
    root = fromJson(response.at("result").at("accessibilityTree"));
  }
  std::unique_ptr<SimDesktop> desktop;
  QueltDesktopControlHelper helper;
  Json response;
  NodeRecord root;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The whole request: parse, resolve the foreground, walk 2000 elements, write the line.
void BM_Observe2000Nodes(benchmark::State& state) {
  Fixture& f = fixture();
  size_t bytes = 0;
  for (auto _ : state) {
    std::string line = f.helper.respond(kObserveLine);
    bytes = line.size();
    benchmark::DoNotOptimize(line);
  }
  state.counters["nodes"] = static_cast<double>(countNodes(f.root));
  state.counters["lineBytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Observe2000Nodes)->Unit(benchmark::kMillisecond);

// The same records from plain structs into a JSON map and through the response writer.
void BM_WriteNodeRecordsFromStructs(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    std::optional<std::string> line = serializeJson(toJson(f.root));
    benchmark::DoNotOptimize(line);
  }
}
BENCHMARK(BM_WriteNodeRecordsFromStructs)->Unit(benchmark::kMillisecond);

// The same records from plain structs straight into text with the writer's string escaping.
void BM_AppendNodeRecordsFromStructs(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    std::string out;
    appendRecord(out, f.root);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_AppendNodeRecordsFromStructs)->Unit(benchmark::kMillisecond);

// Response writing alone: the observation's response map, already built, into its line.
void BM_WriteObserveResponse(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    std::optional<std::string> line = serializeJson(f.response);
    benchmark::DoNotOptimize(line);
  }
}
BENCHMARK(BM_WriteObserveResponse)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelt
