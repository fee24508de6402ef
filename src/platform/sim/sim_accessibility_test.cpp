/*
 * Drives the simulated accessibility service through the platform interface and checks results,
 * values and event log entries together. Most tests share one small application tree and walk down
 * it through AXChildren, as a client would. Simulated time moves by clock sleeps, which makes
 * delayed changes testable to the millisecond. One test runs the same reads against a lending and
 * a copying backend to show that they agree.
 */
#include "platform/sim/sim_accessibility.h"

#include <gtest/gtest.h>

#include "platform/sim/element_model.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_state.h"
#include "support/forwarding_services.h"

namespace quelt {
namespace {

using nlohmann::json;

// 731 "Notes" (AXApplication)
// └── window "main" (AXWindow)
//     ├── group (AXGroup, AXChildren unreadable)
//     │   └── button "ok" (AXPress; "AXPress" focuses the window 120 ms later)
//     └── field "field" (AXTextField, AXValue settable, AXPress fails)
const char* kNotes = R"({
  "applications": [{"pid": 731, "name": "Notes", "element": {
    "attributes": {"AXFocusedWindow": {"ref": "main"}},
    "children": [{
      "label": "main", "role": "AXWindow", "title": "Untitled", "frame": [0, 0, 800, 600],
      "children": [
        {"role": "AXGroup", "unreadable": ["AXChildren", "AXTitle"],
         "children": [{"label": "ok", "role": "AXButton", "actions": ["AXPress"],
                       "on": {"AXPress": [
                         {"set": {"element": "ok", "attribute": "AXTitle", "value": "Done"}},
                         {"set": {"element": "main", "attribute": "AXFocused", "value": true},
                          "afterMs": 120}]}}]},
        {"label": "field", "role": "AXTextField", "value": "hi", "settable": ["AXValue"],
         "actions": ["AXPress", "AXShowMenu"], "failingActions": ["AXPress"],
         "boundsForRange": {"x": 1, "y": 2, "width": 3, "height": 4}}
      ]}]}}]})";

// Loads a fresh desktop from kNotes for each test, so sets and actions in one cannot affect
// another. Its helpers record an unexpected result as a failure and carry on, but child throws
// when there is no such child.
class SimAccessibilityTest : public testing::Test {
 protected:
  // Declared before ax and clock, which are references into its platform: members are initialised
  // in order of declaration.
  std::unique_ptr<SimDesktop> desktop = SimDesktop::fromText(kNotes);
  Accessibility& ax = desktop->platform().accessibility;
  Clock& clock = desktop->platform().clock;

  // An empty return has two meanings: the read failed as expected, or it succeeded and the
  // attribute is absent. The checked result code tells them apart.
  std::optional<AXValue> read(const Element& e, const char* attribute, AXResult expected = 0) {
    std::optional<AXValue> value;
    EXPECT_EQ(ax.copyAttributeValue(e, attribute, value), expected) << attribute;
    return value;
  }
  Element child(const Element& e, size_t index) {
    auto children = read(e, "AXChildren");
    // get returns a pointer into the list, so [0] is the element itself; it is copied out before
    // children goes away.
    return children.value().get<AXValue::List>()->at(index).get<Element>()[0];
  }
  std::string text(const Element& e, const char* attribute) {
    auto value = read(e, attribute);
    return value && value->is<std::string>() ? *value->get<std::string>() : "<none>";
  }
};

TEST_F(SimAccessibilityTest, ReadsAttributesWithTheirDefaults) {
  Element app = ax.applicationElement(731);
  EXPECT_EQ(text(app, "AXRole"), "AXApplication");
  Element window = child(app, 0);
  EXPECT_TRUE(ax.isSameElement(*read(app, "AXFocusedWindow")->get<Element>(), window));
  EXPECT_TRUE(ax.isSameElement(*read(window, "AXParent")->get<Element>(), app));
  EXPECT_TRUE(ax.isSameElement(*read(window, "AXWindow")->get<Element>(), window));
  EXPECT_FALSE(read(app, "AXParent"));  // absent, yet the read succeeds
  EXPECT_FALSE(read(window, "AXHelp"));
  auto size = read(window, "AXSize");
  ASSERT_TRUE(size && size->is<Size>());
  EXPECT_EQ(size->get<Size>()->width, 800);

  Element group = child(window, 0);
  read(group, "AXChildren", kAXFailure);
  // kNotes gives the group no title, yet the read fails instead of finding nothing, because
  // AXTitle is listed as unreadable.
  read(group, "AXTitle", kAXFailure);
  // Unreadable applies to single attributes; the role of the same node can still be read.
  EXPECT_EQ(text(group, "AXRole"), "AXGroup");
  auto field = child(window, 1);
  EXPECT_FALSE(read(field, "AXChildren"));  // no "children": absent, not empty
  EXPECT_TRUE(ax.isSameElement(*read(field, "AXWindow")->get<Element>(), window));
  EXPECT_FALSE(ax.isSameElement(field, window));
  EXPECT_TRUE(ax.isSameElement(ax.applicationElement(731), app));
}

TEST_F(SimAccessibilityTest, ElementOfAProcessWithoutApplicationFailsEveryRead) {
  Element nobody = ax.applicationElement(4242);
  read(nobody, "AXRole", kAXFailure);
  std::optional<AXValue> names;
  EXPECT_NE(ax.copyActionNames(nobody, names), 0);
  bool settable = true;
  EXPECT_NE(ax.isAttributeSettable(nobody, "AXFocused", settable), 0);
  EXPECT_NE(ax.performAction(nobody, "AXPress"), 0);
  // With no node behind the handle, the log names the element by its pid. Only the perform was
  // recorded, as the reads before it leave no entry.
  EXPECT_EQ(desktop->events().back()["element"], "4242");
}

TEST_F(SimAccessibilityTest, SetsOnlySettableAttributesAndLogsEveryAttempt) {
  Element field = child(child(ax.applicationElement(731), 0), 1);
  bool settable = false;
  EXPECT_EQ(ax.isAttributeSettable(field, "AXValue", settable), 0);
  EXPECT_TRUE(settable);
  // A number replaces the string "hi": the simulator does not hold an attribute to its first kind.
  EXPECT_EQ(ax.setAttributeValue(field, "AXValue", AXValue(0.5)), 0);
  EXPECT_NE(ax.setAttributeValue(field, "AXTitle", AXValue("x")), 0);
  EXPECT_EQ(*desktop->attribute("field", "AXValue")->get<double>(), 0.5);
  // The refused set must not have created the attribute.
  EXPECT_FALSE(desktop->attribute("field", "AXTitle"));
  // Two sets make two entries, the refused one included; asking whether an attribute is settable
  // makes none.
  ASSERT_EQ(desktop->events().size(), 2u);
  EXPECT_EQ(desktop->events()[0],
            json::parse(R"({"t": 0, "set": "AXValue", "element": "field", "value": 0.5,
                            "result": 0})"));
  EXPECT_NE(desktop->events()[1]["result"], 0);
}

TEST_F(SimAccessibilityTest, PerformAppliesTheActionsChangesOnTime) {
  Element window = child(ax.applicationElement(731), 0);
  Element field = child(window, 1);
  EXPECT_NE(ax.performAction(field, "AXPress"), 0);  // offered, but it fails
  EXPECT_EQ(ax.performAction(field, "AXShowMenu"), 0);
  // Child 0 of the window is the group, which lists no actions at all.
  EXPECT_NE(ax.performAction(child(window, 0), "AXRaise"), 0);  // not offered

  // The button sits under an unreadable AXChildren: reach it through the model.
  SimState& state = desktop->state();
  Element ok = sim::makeElement(731, state.desktop.labels.at("ok"));
  // Moves the press to t = 1 ms, so the focus change, 120 ms later, falls due at 121 ms.
  clock.sleepMicroseconds(1000);
  EXPECT_EQ(ax.performAction(ok, "AXPress"), 0);
  EXPECT_EQ(text(ok, "AXTitle"), "Done");  // at once
  EXPECT_FALSE(read(window, "AXFocused"));
  // Now 1 + 119 = 120 ms, one millisecond short of the change.
  clock.sleepMicroseconds(119'000);
  EXPECT_FALSE(read(window, "AXFocused"));
  // At 121 ms the change is due, and the next read sees it.
  clock.sleepMicroseconds(1000);
  EXPECT_EQ(*read(window, "AXFocused")->get<bool>(), true);

  const auto& log = desktop->events();
  // Four actions were tried, and each left one entry; the attribute changes that followed the
  // press add none.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], json::parse(R"({"t": 0, "perform": "AXPress", "element": "field",
                                    "result": -25200})"));
  // The path reads from the application element: pid 731, its child 0 (the window), and that
  // window's child 0 (the group).
  EXPECT_EQ(log[2]["element"], "731/0/0");  // unlabelled: its path
  EXPECT_EQ(log[3], json::parse(R"({"t": 1, "perform": "AXPress", "element": "ok",
                                    "result": 0})"));
}

// Every call goes to the simulator except a lent read, which takes the interface's default: a
// backend that only copies.
class CopyingOnly : public ForwardingAccessibility {
 public:
  using ForwardingAccessibility::ForwardingAccessibility;
};

// Holds both ways of lending to one contract: the callback runs exactly once for a present value
// and not at all otherwise, and the result code equals that of a copy.
TEST_F(SimAccessibilityTest, ALentValueIsTheCopiedOneAndAbsenceOrFailureLendsNothing) {
  CopyingOnly copying(ax);
  const Element app = ax.applicationElement(731);
  const Element window = child(app, 0);
  const Element group = child(window, 0);
  const Element field = child(window, 1);
  // Covers the four outcomes: present (AXSize), absent (the application's AXParent), unreadable
  // (the group's AXChildren) and a handle without a node (pid 4242).
  const std::vector<std::pair<Element, const char*>> reads = {
      {app, "AXRole"},        {app, "AXParent"},     {window, "AXSize"},
      {window, "AXChildren"}, {group, "AXChildren"}, {group, "AXTitle"},
      {field, "AXValue"},     {field, "AXChildren"}, {ax.applicationElement(4242), "AXRole"}};
  for (Accessibility* backend :
       {static_cast<Accessibility*>(&ax), static_cast<Accessibility*>(&copying)}) {
    for (const auto& [element, attribute] : reads) {
      std::optional<AXValue> copied;
      // The reference copy always comes from ax, so the copying backend is measured against the
      // simulator and not against itself.
      const AXResult copyResult = ax.copyAttributeValue(element, attribute, copied);
      int uses = 0;
      json lent;
      const AXResult lendResult =
          backend->lendAttributeValue(element, attribute, [&](const AXValue& value) {
            ++uses;
            // Converted inside the callback, so the test keeps no reference to the lent value
            // after the call.
            lent = sim::valueJson(desktop->state().desktop, value);
          });
      EXPECT_EQ(lendResult, copyResult) << attribute;
      // The condition groups as (success and copied) ? 1 : 0. Success alone is not enough, since
      // an absent attribute also reads successfully and must lend nothing.
      ASSERT_EQ(uses, copyResult == kAXSuccess && copied ? 1 : 0) << attribute;
      if (uses == 1) {
        EXPECT_EQ(lent, sim::valueJson(desktop->state().desktop, *copied)) << attribute;
      }
    }
  }
}

// Uses five sibling elements, addressed by position: 0 has an action but no bounds answer, 1 fails
// both calls, 2 and 3 answer with the wrong kind, and 4 gives a real rectangle.
TEST(SimAccessibility, ActionNamesAndBoundsForRange) {
  auto desktop = SimDesktop::fromText(R"({"applications": [{"pid": 5, "element": {"children": [
    {"actions": ["AXPress"]}, {"actionNamesFail": true, "boundsForRange": "fail"},
    {"boundsForRange": "not-a-value"}, {"boundsForRange": "not-a-rect"},
    {"boundsForRange": {"x": 1, "y": 2, "width": 3, "height": 4}}]}}]})");
  Accessibility& ax = desktop->platform().accessibility;
  std::optional<AXValue> children;
  ax.copyAttributeValue(ax.applicationElement(5), "AXChildren", children);
  // Returns a copy of the handle; children must stay filled while at is in use, because the lambda
  // reads it by reference.
  auto at = [&](size_t i) { return *children->get<AXValue::List>()->at(i).get<Element>(); };

  std::optional<AXValue> names;
  ASSERT_EQ(ax.copyActionNames(at(0), names), 0);
  EXPECT_EQ(*names->get<AXValue::List>()->at(0).get<std::string>(), "AXPress");
  EXPECT_NE(ax.copyActionNames(at(1), names), 0);
  ASSERT_EQ(ax.copyActionNames(at(2), names), 0);
  // Element 2 names no actions, which is an empty list and not an absent value.
  EXPECT_TRUE(names->get<AXValue::List>()->empty());

  std::optional<AXValue> bounds;
  const AXValue range = Range{0, 3};
  // Fails because element 0 has no bounds answer configured; the next call fails because element 1
  // is set to "fail".
  EXPECT_NE(ax.copyParameterizedAttributeValue(at(0), "AXBoundsForRange", range, bounds), 0);
  EXPECT_NE(ax.copyParameterizedAttributeValue(at(1), "AXBoundsForRange", range, bounds), 0);
  ASSERT_EQ(ax.copyParameterizedAttributeValue(at(2), "AXBoundsForRange", range, bounds), 0);
  EXPECT_FALSE(bounds->isStructValue());
  ASSERT_EQ(ax.copyParameterizedAttributeValue(at(3), "AXBoundsForRange", range, bounds), 0);
  // A point is a struct value but no rectangle, so checking isStructValue alone would not be
  // enough to accept the bounds.
  EXPECT_TRUE(bounds->isStructValue());
  EXPECT_FALSE(bounds->is<Rect>());
  ASSERT_EQ(ax.copyParameterizedAttributeValue(at(4), "AXBoundsForRange", range, bounds), 0);
  EXPECT_EQ(bounds->get<Rect>()->size.height, 4);
}

}  // namespace
}  // namespace quelt
