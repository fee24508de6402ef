/*
 * Checks the reading of desktop files from both sides: malformed documents must be refused with
 * the JSON path of the problem, and sound ones must load with defaults filled in and foreign keys
 * skipped. The refusals are rows of one table, run through a single parameterized test that loads
 * each text with SimDesktop::fromText. The remaining tests either drive a loaded desktop through
 * its platform services, inspect the structs that loadDesktop returns, or call parseIsoTime
 * directly. The tests share no state and can run in any order.
 */
#include "platform/sim/desktop_file.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"

namespace quelt {
namespace {

// The bare pointers suffice because the rows are built from string literals, which live as long as
// the program. A row pointing into a temporary std::string would dangle by the time its test runs.
struct BadFile {
  const char* text;
  // Compared in full. Keys are joined with dots and list items get a zero-based index. A missing
  // key is named as if it were there (applications[0].pid), and a duplicate is reported at its
  // second use (applications[1].pid).
  const char* path;     // the JSON path the error names
  const char* problem;  // part of its message
};

class BadDesktopFile : public testing::TestWithParam<BadFile> {};

TEST_P(BadDesktopFile, NamesThePathOfTheProblem) {
  const BadFile& bad = GetParam();
  try {
    SimDesktop::fromText(bad.text);
    // Reached only when nothing was thrown; without it a bad file that loads would pass the test
    // unnoticed. An exception of another type is not caught below, so GoogleTest reports it as a
    // failure.
    FAIL() << "loaded: " << bad.text;
  } catch (const DesktopFileError& e) {
    EXPECT_EQ(e.path(), bad.path) << e.what();
    EXPECT_NE(std::string(e.what()).find(bad.problem), std::string::npos) << e.what();
  }
}

// An application with a window holding the given child.
#define APP_WITH(child)                                                                               \
  R"({"applications": [{"pid": 7, "element": {"children": [{"role": "AXWindow", "children": [)" child \
  R"(]}]}}]})"

// APP_WITH pastes its argument into the window's child list, so one argument can hold several
// siblings. In the row with four objects, the fault sits in the fourth, below the application's
// first child, hence children[0].children[3].label. The misspelt "chidren" in the third must not
// be reported first, as unknown keys are ignored there, while the boundsForRange row shows a
// rectangle that refuses them. In the row with the label "a\nb", JSON decodes the escape to a line
// break, and the message must escape it again.
INSTANTIATE_TEST_SUITE_P(
    Table, BadDesktopFile,
    testing::Values(
        BadFile{"{", "", "is not JSON"}, BadFile{"[]", "", "must be a JSON object"},
        BadFile{R"({"clock": {"start": "2026-01-01 00:00:00"}})", "clock.start", "ISO 8601"},
        BadFile{R"({"permissions": {"accessibility": 1}})", "permissions.accessibility",
                "true or false"},
        BadFile{R"({"display": {"width": -1}})", "display.width", "negative"},
        BadFile{R"({"applications": {}})", "applications", "must be a list"},
        BadFile{R"({"applications": [{"element": {}}]})", "applications[0].pid", "is missing"},
        BadFile{R"({"applications": [{"pid": 4294967296, "element": {}}]})", "applications[0].pid",
                "32-bit"},
        BadFile{R"({"applications": [{"pid": 1, "element": {}}, {"pid": 1, "element": {}}]})",
                "applications[1].pid", "used twice"},
        BadFile{R"({"applications": [{"pid": 1}]})", "applications[0].element", "is missing"},
        BadFile{APP_WITH(R"({}, {}, {"chidren": "a typo"}, {"label": 3})"),
                "applications[0].element.children[0].children[3].label", "must be a string"},
        BadFile{APP_WITH(R"({"label": "a"}, {"label": "a"})"),
                "applications[0].element.children[0].children[1].label", "used twice"},
        BadFile{APP_WITH(R"({"label": "a\nb"}, {"label": "a\nb"})"),
                "applications[0].element.children[0].children[1].label",
                R"(label "a\nb" is used twice)"},
        BadFile{APP_WITH(R"({"title": "x", "attributes": {"AXTitle": "y"}})"),
                "applications[0].element.children[0].children[0].title", "given twice"},
        BadFile{APP_WITH(R"({"frame": [1, 2, 3]})"),
                "applications[0].element.children[0].children[0].frame", "[x, y, width, height]"},
        BadFile{APP_WITH(R"({"attributes": {"AXValue": null}})"),
                "applications[0].element.children[0].children[0].attributes.AXValue",
                "is not a value"},
        BadFile{APP_WITH(R"({"attributes": {"AXPosition": {"x": 1, "z": 2}}})"),
                "applications[0].element.children[0].children[0].attributes.AXPosition",
                "is not a value"},
        BadFile{APP_WITH(R"({"attributes": {"AXLinks": ["a", {"ref": "a"}]}})"),
                "applications[0].element.children[0].children[0].attributes.AXLinks[1]",
                "strings only"},
        BadFile{APP_WITH(R"({"attributes": {"AXTitleUIElement": {"ref": "nowhere"}}})"),
                "applications[0].element.children[0].children[0].attributes.AXTitleUIElement.ref",
                "no element is labelled \"nowhere\""},
        BadFile{APP_WITH(R"({"actions": ["AXPress"], "failingActions": ["AXRaise"]})"),
                "applications[0].element.children[0].children[0].failingActions",
                "not among the actions"},
        BadFile{
            APP_WITH(R"({"boundsForRange": {"x": 1, "y": 2, "width": 3, "height": 4, "z": 5}})"),
            "applications[0].element.children[0].children[0].boundsForRange.z", "unknown key"},
        BadFile{APP_WITH(R"({"boundsForRange": "maybe"})"),
                "applications[0].element.children[0].children[0].boundsForRange", "\"not-a-rect\""},
        BadFile{
            APP_WITH(R"({"on": {"AXPress": [{"set": {"element": "b", "attribute": "AXValue"}}]}})"),
            "applications[0].element.children[0].children[0].on.AXPress[0].set.element",
            "no element is labelled"},
        BadFile{APP_WITH(R"({"label": "b", "on": {"AXPress": [{"remove": {"element": "b"}}]}})"),
                "applications[0].element.children[0].children[0].on.AXPress[0].remove.attribute",
                "is missing"},
        BadFile{R"({"frontmost": {"workspace": "731"}})", "frontmost.workspace", "32-bit"},
        BadFile{R"({"frontmost": {"lsappinfo": {"front": 5}}})", "frontmost.lsappinfo.front",
                "must be a string or"},
        BadFile{R"({"frontmost": {"lsappinfo": {"front": {"hangs": "yes"}}}})",
                "frontmost.lsappinfo.front.hangs", "true or false"},
        BadFile{R"({"screen": {"displays": [{"displayID": 1, "width": 10, "height": 10},
                                            {"displayID": 2, "width": 1.5, "height": 10}]}})",
                "screen.displays[1].width", "an integer from 0"},
        BadFile{R"({"screen": {"displays": [{"displayID": -1, "width": 1, "height": 1}]}})",
                "screen.displays[0].displayID", "unsigned 32-bit"},
        BadFile{R"({"inputSources": {"sources": [{"id": "a"}], "current": "b"}})",
                "inputSources.current", "no source has id \"b\""},
        BadFile{R"({"inputSources": {"sources": [{"id": "a"}, {"id": "a"}]}})",
                "inputSources.sources[1].id", "used twice"},
        BadFile{R"({"eventFailures": {"mouse": 0}})", "eventFailures.mouse", "1 or more"},
        BadFile{R"({"timeline": [{"changes": []}]})", "timeline[0].atMs", "is missing"},
        BadFile{R"({"timeline": [{"atMs": -5, "changes": []}]})", "timeline[0].atMs",
                "milliseconds"},
        BadFile{R"({"timeline": [{"atMs": 5, "changes": [{"afterMs": 3}]}]})",
                "timeline[0].changes[0]", "exactly one of"}));

// The format names the keys it reads; any other key, at any level, is left alone.
TEST(DesktopFile, KeysOutsideTheFormatAreIgnoredAtEveryLevel) {
  // The notes beside and inside "set" show that a foreign key does not count as a second kind of
  // change. "windowLists" is a near miss of a real key, so that frontmost change loads without
  // replacing any source.
  auto desktop = SimDesktop::fromText(R"({"comment": "a scripted desktop",
    "display": {"width": 800, "note": "half size"},
    "applications": [{"pid": 7, "note": "the editor", "element": {"note": "root", "children": [
      {"label": "w", "role": "AXWindow", "colour": "red"}]}}],
    "frontmost": {"workspace": 7, "note": "-"},
    "inputSources": {"note": "-", "sources": [{"id": "a", "note": "-"}, {"category": "c"}]},
    "timeline": [{"atMs": 5, "note": "-", "changes": [
      {"set": {"element": "w", "attribute": "AXTitle", "value": "T", "note": "-"}, "note": "-"},
      {"frontmost": {"windowLists": []}}]}]})");
  EXPECT_EQ(desktop->platform().display.mainDisplayBounds().size.width, 800);
  // The change is set for 5 ms, which is 5000 microseconds on the simulated clock, so sleeping
  // exactly that long must already apply it.
  desktop->platform().clock.sleepMicroseconds(5'000);
  // The file gives the window no title, so this value can only come from the timeline.
  EXPECT_EQ(*desktop->attribute("w", "AXTitle")->get<std::string>(), "T");
}

TEST(DesktopFile, FillsTheDefaults) {
  sim::Desktop d = sim::loadDesktop(nlohmann::json::parse(R"({
    "applications": [{"pid": 9, "element": {}}, {"pid": 10, "element": {}}]})"));
  EXPECT_TRUE(d.permissions.accessibility);
  EXPECT_TRUE(d.permissions.screenRecording);
  EXPECT_FALSE(d.permissions.grantOnRequest);
  EXPECT_EQ(d.display.size.width, 1440);
  EXPECT_EQ(d.display.size.height, 900);
  // An assertion that ends the test, since the next lines index the first display.
  ASSERT_EQ(d.screen.displays.size(), 1u);
  EXPECT_EQ(d.screen.displays[0].displayID, 1u);
  EXPECT_EQ(d.screen.displays[0].width, 1440);
  // With no "frontmost" section the workspace names the first application listed: 9, not 10. The
  // other two sources stay unset.
  EXPECT_EQ(d.frontmost.workspace, 9);
  EXPECT_FALSE(d.frontmost.lsappinfo);
  EXPECT_FALSE(d.frontmost.windowList);
  // Nothing here means that the service gives no list, which differs from an empty list.
  EXPECT_FALSE(d.inputSources.sources);
  // The capture display taken from the display's size stays within what can be captured.
  sim::Desktop wide = sim::loadDesktop(nlohmann::json::parse(R"({"display": {"width": 1e12}})"));
  // A width of 1e12 is accepted for the display itself; only the capture width derived from it is
  // cut to 16384.
  EXPECT_EQ(wide.screen.displays[0].width, 16384);
}

TEST(DesktopFile, ReadsIsoTimes) {
  // Comparing the optional with 0.0 also proves that a time was found, since an empty optional
  // equals no number.
  EXPECT_EQ(sim::parseIsoTime("1970-01-01T00:00:00Z"), 0.0);
  // 56 years with 14 leap days make 20454 days, times 86400 seconds.
  EXPECT_EQ(sim::parseIsoTime("2026-01-01T00:00:00Z"), 1767225600.0);
  // The offset is subtracted, so 01:00 at +01:00 is midnight UTC. The fraction .25 is exact in
  // binary, which lets the test compare for equality.
  EXPECT_EQ(sim::parseIsoTime("2026-01-01T01:00:00.25+01:00"), 1767225600.25);
  // 2026 is not a leap year, so the day must be checked against its month and year.
  EXPECT_FALSE(sim::parseIsoTime("2026-02-29T00:00:00Z"));
  EXPECT_FALSE(sim::parseIsoTime("2026-01-01T00:00:00"));
  // The whole text must be used up; a valid time at the front is not enough.
  EXPECT_FALSE(sim::parseIsoTime("2026-01-01T00:00:00Zjunk"));
}

}  // namespace
}  // namespace quelt
