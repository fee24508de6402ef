// Faults a Mac would show, on the backend over the double: each case a desktop, a request
// and what the response, the event log or the double saw. (The faults the logic mends, a
// press past the messaging timeout and an element that is gone, are request-level cases in
// src/actions/application_answers_test.cpp, which runs over the double too.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/quelt_desktop_control_helper.h"
#include "platform/macos/run_loop_line_source.h"
#include "platform/macos/sdk-double/framework_double.h"
#include "platform/sim/sim_desktop.h"

namespace quelt {
namespace {

using nlohmann::json;

// One application (pid 731) with a window holding one element, whose fields are given.
std::unique_ptr<SimDesktop> desktopWith(const json& element) {
  json app = {{"pid", 731},
              {"name", "Notes"},
              {"element",
               {{"attributes", {{"AXFocusedWindow", {{"ref", "window"}}}}},
                {"children", json::array({{{"label", "window"},
                                           {"role", "AXWindow"},
                                           {"title", "Main"},
                                           {"frame", {0, 0, 400, 300}},
                                           {"children", json::array({element})}}})}}}};
  return SimDesktop::fromJson({{"applications", json::array({app})}});
}

json respond(QueltDesktopControlHelper& helper, const json& request) {
  return json::parse(helper.respond(request.dump()));
}

json act(QueltDesktopControlHelper& helper, const json& action) {
  return respond(helper, {{"id", "1"},
                          {"method", "act"},
                          {"request",
                           {{"actionId", "a1"},
                            {"observationId", "o1"},
                            {"observedForeground", {{"processId", 731}, {"windowTitle", "Main"}}},
                            {"action", action}}}});
}

json observedChild(QueltDesktopControlHelper& helper) {
  const json response = respond(helper, {{"id", "1"}, {"method", "observe"}});
  return response.at("result").at("accessibilityTree").at("children").at(0);
}

std::vector<json> logged(const SimDesktop& desktop, const char* key) {
  std::vector<json> entries;
  for (const json& entry : desktop.events()) {
    if (entry.contains(key)) entries.push_back(entry);
  }
  return entries;
}

TEST(MacFaults, SelectionRangesReachThePlatformInUtf16Units) {
  // "😀" is two units and one character, "é" (e and a combining acute) two units and one
  // character: "target" starts at character 3 and at unit 5.
  const std::string value =
      "\xF0\x9F\x98\x80"
      "e\xCC\x81 target";
  const struct {
    const char* name;
    json extra;  // the element refuses the direct set and gives bounds instead
  } cases[] = {{"set directly", {{"settable", {"AXSelectedTextRange"}}}},
               {"dragged across its bounds",
                {{"boundsForRange", {{"x", 20}, {"y", 10}, {"width", 60}, {"height", 20}}}}}};
  for (const auto& c : cases) {
    json field = {{"label", "field"},
                  {"role", "AXTextField"},
                  {"title", "Note"},
                  {"value", value},
                  {"frame", {10, 10, 200, 24}}};
    field.update(c.extra);
    auto desktop = desktopWith(field);
    QueltDesktopControlHelper helper(desktop->platform());
    const json response = act(
        helper,
        {{"kind", "select"},
         {"target",
          {{"elementId", "ax:731:focused-window/0"}, {"role", "AXTextField"}, {"title", "Note"}}},
         {"text", "target"}});
    ASSERT_TRUE(response.value("ok", false)) << c.name << ": " << response.dump();
    const framework_double::PlatformRange units = framework_double::lastPlatformRange();
    EXPECT_EQ(units.location, 5) << c.name;
    EXPECT_EQ(units.length, 6) << c.name;
  }
  // The simulated desktop, counting characters, was given the characters' range.
  json field = {
      {"label", "field"}, {"role", "AXTextField"},      {"title", "Note"},
      {"value", value},   {"frame", {10, 10, 200, 24}}, {"settable", {"AXSelectedTextRange"}}};
  auto desktop = desktopWith(field);
  QueltDesktopControlHelper helper(desktop->platform());
  act(helper,
      {{"kind", "select"},
       {"target",
        {{"elementId", "ax:731:focused-window/0"}, {"role", "AXTextField"}, {"title", "Note"}}},
       {"text", "target"}});
  const std::vector<json> sets = logged(*desktop, "set");
  ASSERT_EQ(sets.size(), 1u);
  EXPECT_EQ(sets[0].at("value"), json({{"location", 3}, {"length", 6}}));
}

TEST(MacFaults, StringsKeepAnEmbeddedZeroOnBothConversionPaths) {
  const std::string title("a\0b", 3);
  json element = {{"role", "AXButton"}, {"title", title}, {"frame", {10, 10, 80, 24}}};
  for (const auto lending :
       {framework_double::CStringLending::always, framework_double::CStringLending::never}) {
    framework_double::setCStringLending(lending);
    auto desktop = desktopWith(element);
    QueltDesktopControlHelper helper(desktop->platform());
    EXPECT_EQ(observedChild(helper).at("title"), title);
  }
  framework_double::setCStringLending(framework_double::CStringLending::alternate);
}

class OneLine : public LineSource {
 public:
  bool readLine(std::string& line) override {
    if (done_) return false;
    done_ = true;
    line = "{}";
    return true;
  }

 private:
  bool done_ = false;
};

TEST(MacFaults, EveryTurnOfTheRunLoopHasAnAutoreleasePool) {
  const framework_double::RunLoopCounts before = framework_double::runLoopCounts();
  OneLine lines;
  macos::RunLoopLineSource input(lines);
  std::string line;
  ASSERT_TRUE(input.readLine(line));
  const framework_double::RunLoopCounts after = framework_double::runLoopCounts();
  EXPECT_GT(after.turns, before.turns);
  EXPECT_EQ(after.turnsWithoutPool, before.turnsWithoutPool);
}

}  // namespace
}  // namespace quelt
