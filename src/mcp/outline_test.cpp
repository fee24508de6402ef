/*
 * Builds observation records by hand, numbers them with markObservation and checks the outline
 * text and the structured document made from them. The shared sample covers quotes, a line break,
 * fractional bounds and the focused, disabled and secure flags. Further tests take a value too
 * long for the outline, a chain of 2000 nested nodes, and single numbers.
 */
#include "mcp/outline.h"

#include <gtest/gtest.h>

#include "mcp/observation_reading.h"

namespace quelt::mcp {
namespace {

// Covers the fields most sample nodes need; value, flags and children are set by the caller
// afterwards.
NodeRecord leaf(std::string id, std::string role, std::optional<std::string> title,
                std::optional<Rect> bounds = std::nullopt) {
  NodeRecord node;
  node.id = std::move(id);
  node.role = std::move(role);
  node.title = std::move(title);
  node.bounds = bounds;
  return node;
}

// window
// ├── group
// │   ├── "OK" button
// │   └── field (value, focused)
// └── secure field (disabled)
ObservationRecord sampleObservation() {
  NodeRecord window =
      leaf("ax:9:focused-window", "AXWindow", "Main \"1\"", Rect{{0, 0}, {800, 600}});
  NodeRecord group = leaf("ax:9:focused-window/0", "AXGroup", std::nullopt);
  group.children.push_back(
      leaf("ax:9:focused-window/0/0", "AXButton", "OK", Rect{{10.5, 20}, {30.25, 12}}));
  NodeRecord field = leaf("ax:9:focused-window/0/1", "AXTextField", std::nullopt);
  field.value = "two\nlines";
  field.focused = true;
  group.children.push_back(field);
  // push_back copies here, so the group must have its children before it goes into the window;
  // later changes to group would not show up in the tree.
  window.children.push_back(group);
  NodeRecord secure = leaf("ax:9:focused-window/1", "AXTextField", "PIN", Rect{{1, 2}, {3, 4}});
  secure.sensitive = true;
  secure.enabled = false;
  window.children.push_back(secure);

  ObservationRecord record;
  record.observationId = "OBS";
  record.foregroundApplication = "Editor";
  record.foregroundProcessId = 9;
  record.windowTitle = "Main \"1\"";
  record.accessibilityTree = window;
  return record;
}

TEST(OutlineTest, OneLinePerNodeIndentedByDepthWithMarksInTreeOrder) {
  MarkedObservation observation = markObservation(sampleObservation());
  // The exact text pins the order within a line: mark, role, title, value, flags, then bounds. The
  // quotes in the title and the line break in the value appear escaped, and nodes without bounds
  // have no @ part.
  EXPECT_EQ(outlineText(observation),
            "Editor, window \"Main \\\"1\\\"\" (process 9): 5 elements\n"
            "[1] AXWindow \"Main \\\"1\\\"\" @0,0 800x600\n"
            "  [2] AXGroup\n"
            "    [3] AXButton \"OK\" @10.5,20 30.25x12\n"
            "    [4] AXTextField value=\"two\\nlines\" focused\n"
            "  [5] AXTextField \"PIN\" disabled secure @1,2 3x4\n");
}

TEST(OutlineTest, TheStructuredRecordCarriesTheSameMarks) {
  MarkedObservation observation = markObservation(sampleObservation());
  const Json& tree = observation.structured["accessibilityTree"];
  // Marks run depth first: the group is 2, its two children 3 and 4, and only then comes the
  // window's second child with 5.
  EXPECT_EQ(tree["mark"], 1);
  EXPECT_EQ(tree["children"][0]["mark"], 2);
  EXPECT_EQ(tree["children"][0]["children"][1]["mark"], 4);
  EXPECT_EQ(tree["children"][1]["mark"], 5);
  ASSERT_EQ(observation.nodes.size(), 5u);
  // Without marks from a caller, numbering starts at 1, so mark and index differ by one.
  for (size_t i = 0; i < observation.nodes.size(); ++i) {
    EXPECT_EQ(observation.nodes[i].mark, static_cast<int64_t>(i + 1));
  }
  EXPECT_EQ(observation.nodes[3].elementId, "ax:9:focused-window/0/1");
  EXPECT_EQ(observation.nodes[2].depth, 2);
}

TEST(OutlineTest, LongValuesAreShortenedInTheOutlineOnly) {
  ObservationRecord record = sampleObservation();
  record.accessibilityTree->value = std::string(5000, 'v');
  MarkedObservation observation = markObservation(record);
  const std::string line = outlineLine(observation.nodes[0]);
  // 300 leaves room for the 200 value bytes plus the mark, role, title and bounds.
  EXPECT_LT(line.size(), 300u);
  EXPECT_NE(line.find("\xe2\x80\xa6"), std::string::npos);
  // The document must still hold the full 5000 bytes, since the shortening belongs to the outline
  // text.
  EXPECT_EQ(observation.structured["accessibilityTree"]["value"].get<std::string>().size(), 5000u);
}

TEST(OutlineTest, ATreeAsDeepAsTheNodeLimitIsNumbered) {
  ObservationRecord record;
  record.accessibilityTree = leaf("ax:1:focused-window", "AXGroup", std::nullopt);
  NodeRecord* tip = &*record.accessibilityTree;
  // The root counts as the first node, so 1999 rounds make 2000, the highest limit observeTree
  // lets through. Each vector receives a single child, so the tip pointer stays valid as the chain
  // grows.
  for (int depth = 1; depth < 2000; ++depth) {
    tip->children.push_back(leaf(tip->id + "/0", "AXGroup", std::nullopt));
    tip = &tip->children.back();
  }
  MarkedObservation observation = markObservation(record);
  ASSERT_EQ(observation.nodes.size(), 2000u);
  // The root has depth 0, which puts the last of 2000 nested nodes at 1999.
  EXPECT_EQ(observation.nodes.back().depth, 1999);
}

TEST(OutlineTest, NumbersAreWrittenCompactly) {
  EXPECT_EQ(compactNumber(12), "12");
  EXPECT_EQ(compactNumber(-3), "-3");
  EXPECT_EQ(compactNumber(0.5), "0.5");
  // 1/3 is rounded to two places, while 0.5 above loses its trailing zero.
  EXPECT_EQ(compactNumber(1.0 / 3), "0.33");
}

}  // namespace
}  // namespace quelt::mcp
