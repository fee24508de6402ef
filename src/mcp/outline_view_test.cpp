/*
 * Checks which nodes selectOutline keeps, how far they are indented and what outlineText prints
 * for the view. The tests share a hand-built browser window of eight nodes, with a toolbar beside
 * a page that holds the focus. A table runs through the filters and their combinations. The
 * remaining tests change the sample, adding a second page or taking the page away, and compare the
 * full text.
 */
#include "mcp/outline_view.h"

#include <gtest/gtest.h>

#include "mcp/outline.h"

namespace quelt::mcp {
namespace {

// [1] window "Shop"
// ├── [2] toolbar (nameless)
// │   └── [3] button "Back" (takes an action)
// └── [4] web area "Cart"
//     ├── [5] group (nameless)
//     │   ├── [6] text value "2 apples"
//     │   └── [7] button "Delete" (takes an action)
//     └── [8] link "Checkout" (takes an action, focused)
MarkedObservation sample() {
  MarkedObservation observation;
  observation.foregroundApplication = "Browser";
  observation.processId = 4;
  observation.windowTitle = "Shop";
  // The parent is an index, not a mark, and must already have been added, since its depth is read
  // here. Marks are index plus one: the page is added fourth, so it has index 3 and mark 4.
  auto add = [&](const char* role, std::optional<std::string> title, std::optional<size_t> parent,
                 bool interactive = false) {
    MarkedNode node;
    node.mark = static_cast<int64_t>(observation.nodes.size()) + 1;
    node.role = role;
    node.title = std::move(title);
    node.parent = parent;
    node.depth = parent ? observation.nodes[*parent].depth + 1 : 0;
    node.interactive = interactive;
    if (parent) observation.nodes[*parent].hasChildren = true;
    observation.nodes.push_back(std::move(node));
  };
  add("AXWindow", "Shop", std::nullopt);
  add("AXToolbar", std::nullopt, 0);
  add("AXButton", "Back", 1, true);
  add("AXWebArea", "Cart", 0);
  add("AXGroup", std::nullopt, 3);
  add("AXStaticText", std::nullopt, 4);
  // back() is the node just added, so this line has to stay directly below its add call.
  observation.nodes.back().value = "2 apples";
  add("AXButton", "Delete", 4, true);
  add("AXLink", "Checkout", 3, true);
  observation.nodes.back().focused = true;
  return observation;
}

// Pairs each shown node's mark with its indentation, so that one comparison covers selection,
// order and depth.
std::vector<std::pair<int64_t, int>> shownMarks(const MarkedObservation& observation,
                                                const OutlineView& view) {
  std::vector<std::pair<int64_t, int>> shown;
  for (size_t i = 0; i < view.shown.size(); ++i) {
    shown.emplace_back(observation.nodes[view.shown[i]].mark, view.depth[i]);
  }
  return shown;
}

TEST(OutlineViewTest, EachFilterKeepsItsNodesWithTheirAncestors) {
  struct Case {
    const char* what;
    const char* query;  // null for none
    int64_t rootMark;   // 0 for none
    bool interactiveOnly;
    std::vector<std::pair<int64_t, int>> shown;  // mark, indentation
  };
  // Without a rootMark the page at mark 4 is the view's root and has indentation 0; with rootMark
  // 1 the same page sits at 1 below the window. In the interactiveOnly rows the nameless group 5
  // drops out, so button 7 moves from indentation 2 to 1. The query "check" finds the link by its
  // title, and "button" finds 3 and 7 by their role.
  const Case cases[] = {
      {"no filter: the page", nullptr, 0, false, {{4, 0}, {5, 1}, {6, 2}, {7, 2}, {8, 1}}},
      {"rootMark 1: everything",
       nullptr,
       1,
       false,
       {{1, 0}, {2, 1}, {3, 2}, {4, 1}, {5, 2}, {6, 3}, {7, 3}, {8, 2}}},
      {"rootMark 2: the toolbar", nullptr, 2, false, {{2, 0}, {3, 1}}},
      {"a title, any letter case", "delete", 0, false, {{4, 0}, {5, 1}, {7, 2}}},
      {"a value", "APPLES", 0, false, {{4, 0}, {5, 1}, {6, 2}}},
      {"a role, in the whole window",
       "button",
       1,
       false,
       {{1, 0}, {2, 1}, {3, 2}, {4, 1}, {5, 2}, {7, 3}}},
      {"interactiveOnly: nameless ancestors go", nullptr, 0, true, {{4, 0}, {7, 1}, {8, 1}}},
      {"interactiveOnly in the whole window",
       nullptr,
       1,
       true,
       {{1, 0}, {3, 1}, {4, 1}, {7, 2}, {8, 2}}},
      {"interactiveOnly and a query", "check", 0, true, {{4, 0}, {8, 1}}},
      {"nothing matches", "zebra", 0, false, {}},
  };
  const MarkedObservation observation = sample();
  for (const Case& c : cases) {
    OutlineFilter filter;
    if (c.query) filter.query = c.query;
    // 0 can stand for no rootMark because the sample's marks start at 1.
    if (c.rootMark) filter.rootMark = c.rootMark;
    filter.interactiveOnly = c.interactiveOnly;
    const std::optional<OutlineView> view = selectOutline(observation, filter);
    // A query without matches still gives a view, just an empty one; the result is missing only
    // for an unknown rootMark.
    ASSERT_TRUE(view) << c.what;
    EXPECT_EQ(shownMarks(observation, *view), c.shown) << c.what;
    // A page is chosen only when no rootMark was given, whatever the other filters are.
    EXPECT_EQ(view->document.has_value(), c.rootMark == 0) << c.what;
  }
  OutlineFilter unknown;
  unknown.rootMark = 99;
  EXPECT_FALSE(selectOutline(observation, unknown));
}

TEST(OutlineViewTest, ThePageHoldingTheFocusIsChosenAndTheFrameCounted) {
  MarkedObservation observation = sample();
  // A second page before the first, without the focus.
  MarkedNode other;
  // This page is left without focus and comes first in tree order, so picking the first page found
  // would give mark 9 and fail the test.
  other.role = "AXWebArea";
  other.title = "Ads";
  other.depth = 1;
  other.parent = 0;
  // The sample uses marks 1 to 8, so 9 is free; it also shows that marks need not follow tree
  // order.
  other.mark = 9;
  observation.nodes.insert(observation.nodes.begin() + 1, other);
  for (size_t i = 2; i < observation.nodes.size(); ++i) {
    if (observation.nodes[i].parent) *observation.nodes[i].parent += 1;
  }
  observation.nodes[1].parent = 0;
  const std::optional<OutlineView> view = selectOutline(observation, {});
  ASSERT_TRUE(view && view->document);
  EXPECT_EQ(observation.nodes[*view->document].mark, 4);
  // Nine nodes less the five of the page leave four: the window, the other page, the toolbar and
  // its button.
  EXPECT_EQ(view->leftOutFrame, 4u);
  EXPECT_EQ(outlineText(observation, *view, {}),
            "Browser, window \"Shop\" (process 4): 9 elements, 5 shown\n"
            "The page [4] is shown without the browser's frame: 4 elements left out (rootMark 1 "
            "shows them).\n"
            "[4] AXWebArea \"Cart\"\n"
            "  [5] AXGroup\n"
            "    [6] AXStaticText value=\"2 apples\"\n"
            "    [7] AXButton \"Delete\"\n"
            "  [8] AXLink \"Checkout\" focused\n");
}

TEST(OutlineViewTest, AWindowWithoutAPageIsShownWholeAsBefore) {
  MarkedObservation observation = sample();
  // Index 3 is the sample's only page, so with its role changed the range falls back to the whole
  // tree.
  observation.nodes[3].role = "AXGroup";
  const std::optional<OutlineView> view = selectOutline(observation, {});
  ASSERT_TRUE(view);
  EXPECT_TRUE(view->whole);
  EXPECT_FALSE(view->document);
  // A whole view must print exactly what the plain outline prints, without a count of shown nodes.
  EXPECT_EQ(outlineText(observation, *view, {}), outlineText(observation));
  OutlineFilter filter;
  filter.query = "Back";
  filter.rootMark = 1;
  const std::optional<OutlineView> searched = selectOutline(observation, filter);
  ASSERT_TRUE(searched);
  // The heading counts all 8 elements and the 3 shown, which are the match and its two ancestors.
  // The nameless toolbar stays because interactiveOnly is off.
  EXPECT_EQ(outlineText(observation, *searched, filter),
            "Browser, window \"Shop\" (process 4): 8 elements, 3 shown (rootMark 1, query "
            "\"Back\")\n"
            "[1] AXWindow \"Shop\"\n"
            "  [2] AXToolbar\n"
            "    [3] AXButton \"Back\"\n");
}

}  // namespace
}  // namespace quelt::mcp
