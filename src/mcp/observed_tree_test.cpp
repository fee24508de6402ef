/*
 * Runs observeTree on a simulated desktop whose window tree has five nodes, and checks what it
 * hands back. One test passes the tree and its elements on to markObservation and resolves each
 * node's id again, to see that id and kept element name the same thing. The other looks at how the
 * node limit cuts the tree.
 */
#include "mcp/observed_tree.h"

#include <gtest/gtest.h>

#include "mcp/observation_reading.h"
#include "observation/attribute_readers.h"
#include "platform/sim/sim_desktop.h"
#include "targeting/element_id_resolution.h"

namespace quelt::mcp {
namespace {

// app 5 (focused window: window)
// └─ window "Main"
//    ├─ 0 group
//    │  ├─ 0 button "OK"
//    │  └─ 1 button "OK"
//    └─ 1 field
const char* kDesktop = R"({"applications": [{"pid": 5, "name": "App", "element": {
  "label": "app", "attributes": {"AXFocusedWindow": {"ref": "window"}},
  "children": [{"label": "window", "role": "AXWindow", "title": "Main", "children": [
    {"label": "group", "role": "AXGroup", "children": [
      {"label": "ok1", "role": "AXButton", "title": "OK"},
      {"label": "ok2", "role": "AXButton", "title": "OK"}]},
    {"label": "field", "role": "AXTextField"}]}]}}]})";

TEST(ObservedTreeTest, EachNodeComesWithTheElementItsIdLeadsTo) {
  auto desktop = SimDesktop::fromJson(Json::parse(kDesktop));
  QueltDesktopControlHelper helper(desktop->platform());
  Accessibility& ax = desktop->platform().accessibility;
  ObservedTree tree = observeTree(helper, 5, 400);
  ObservationRecord record;
  // The tree and the elements travel separately and are paired by position, so both must keep the
  // walk's order.
  record.accessibilityTree = tree.root;
  const MarkedObservation observation = markObservation(record, tree.elements);
  ASSERT_EQ(observation.nodes.size(), 5u);
  for (const MarkedNode& node : observation.nodes) {
    // The id is resolved afresh against the desktop, independently of the element kept during the
    // walk.
    const Json target = {{"elementId", node.elementId}};
    const Element live = targetElement(desktop->platform(), &target, std::nullopt);
    EXPECT_TRUE(ax.isSameElement(live, node.element)) << node.elementId;
  }
  // The two look-alike buttons are told apart only by their elements.
  EXPECT_FALSE(ax.isSameElement(observation.nodes[2].element, observation.nodes[3].element));
}

TEST(ObservedTreeTest, TheNodeLimitIsClampedAsObserveClampsIt) {
  auto desktop = SimDesktop::fromJson(Json::parse(kDesktop));
  QueltDesktopControlHelper helper(desktop->platform());
  // A limit of 0 is raised to 1, so the root comes back alone; 3 already lies within 1 to 2000 and
  // is used as given.
  const ObservedTree one = observeTree(helper, 5, 0);
  EXPECT_EQ(one.elements.size(), 1u);
  EXPECT_TRUE(one.root.children.empty());
  EXPECT_EQ(observeTree(helper, 5, 3).elements.size(), 3u);
}

}  // namespace
}  // namespace quelt::mcp
