/*
 * Checks listing, identifying and selecting input sources on desktops built from JSON, through the
 * same platform interface for each test. Handles come from a listing and are passed back to read
 * an ID or to select, and the outcome is read from the desktop's current source and its event log.
 */
#include "platform/sim/sim_input_sources.h"

#include <gtest/gtest.h>

#include "platform/sim/sim_desktop.h"

namespace quelt {
namespace {

using nlohmann::json;

// The sources differ in what the tests need: Kana has another type, US is scripted to fail when
// selected, ABC can be selected, and Dvorak is not enabled.
const char* kSources = R"({"inputSources": {
  "selected": [{"Input Mode": "com.example.inputmethod.Kana"}],
  "current": "com.example.inputmethod.Kana",
  "sources": [
    {"id": "com.example.inputmethod.Kana", "category": "TISCategoryKeyboardInputSource",
     "type": "TISTypeKeyboardInputMode", "enabled": true, "selectCapable": true},
    {"id": "com.apple.keylayout.US", "category": "TISCategoryKeyboardInputSource",
     "type": "TISTypeKeyboardLayout", "asciiCapable": true, "enabled": true,
     "selectCapable": true, "selectFails": true},
    {"id": "com.apple.keylayout.ABC", "category": "TISCategoryKeyboardInputSource",
     "type": "TISTypeKeyboardLayout", "asciiCapable": true, "enabled": true,
     "selectCapable": true},
    {"id": "com.apple.keylayout.Dvorak", "category": "TISCategoryKeyboardInputSource",
     "type": "TISTypeKeyboardLayout", "asciiCapable": true}]}})";

// A source whose ID cannot be read appears as "?", so it still takes its place in the compared
// list.
std::vector<std::string> ids(InputSources& sources, const std::vector<InputSource>& list) {
  std::vector<std::string> out;
  for (const InputSource& s : list) out.push_back(sources.inputSourceID(s).value_or("?"));
  return out;
}

TEST(SimInputSources, ListsTheSourcesMatchingEverySetFilterMember) {
  auto desktop = SimDesktop::fromText(kSources);
  InputSources& sources = desktop->platform().inputSources;
  // Kana drops out by its type and Dvorak because it is not enabled, which leaves US and ABC in
  // the order of the file.
  InputSourceFilter plain{"TISCategoryKeyboardInputSource", "TISTypeKeyboardLayout", true, true,
                          true};
  EXPECT_EQ(ids(sources, *sources.createInputSourceList(&plain, false)),
            (std::vector<std::string>{"com.apple.keylayout.US", "com.apple.keylayout.ABC"}));
  InputSourceFilter disabled;
  // False is a condition of its own, unlike an unset member: it selects the sources that are not
  // enabled.
  disabled.enabled = false;
  EXPECT_EQ(ids(sources, *sources.createInputSourceList(&disabled, false)),
            (std::vector<std::string>{"com.apple.keylayout.Dvorak"}));
  EXPECT_EQ(sources.createInputSourceList(nullptr, true)->size(), 4u);
  EXPECT_EQ(*sources.copyPreference("AppleSelectedInputSources", "com.apple.HIToolbox"),
            json::parse(R"([{"Input Mode": "com.example.inputmethod.Kana"}])"));
  // The key alone is not enough; the domain has to match as well.
  EXPECT_FALSE(sources.copyPreference("AppleSelectedInputSources", "com.example.other"));
}

TEST(SimInputSources, SelectingMakesCurrentUnlessItFails) {
  auto desktop = SimDesktop::fromText(kSources);
  InputSources& sources = desktop->platform().inputSources;
  auto all = *sources.createInputSourceList(nullptr, true);
  // Index 1 is US, whose selectFails makes the call fail, so Kana stays current.
  EXPECT_NE(sources.selectInputSource(all[1]), 0);
  EXPECT_EQ(desktop->currentInputSource(), "com.example.inputmethod.Kana");
  EXPECT_EQ(sources.selectInputSource(all[2]), 0);
  EXPECT_EQ(desktop->currentInputSource(), "com.apple.keylayout.ABC");
  // The failed selection is logged as well, which puts the successful one at index 1.
  ASSERT_EQ(desktop->events().size(), 2u);
  EXPECT_EQ(desktop->events()[1],
            json::parse(R"({"t": 0, "selectInputSource": "com.apple.keylayout.ABC",
                            "result": 0})"));
}

TEST(SimInputSources, ASourceWithoutIdHasAnIdentifierThatCannotBeRead) {
  auto desktop = SimDesktop::fromText(R"({"inputSources": {"sources": [
    {"category": "TISCategoryKeyboardInputSource"}, {"id": "b"}]}})");
  InputSources& sources = desktop->platform().inputSources;
  auto all = *sources.createInputSourceList(nullptr, true);
  ASSERT_EQ(all.size(), 2u);
  EXPECT_FALSE(sources.inputSourceID(all[0]));
  // The handle works by index, so a source can be selected although it has no ID.
  EXPECT_EQ(sources.selectInputSource(all[0]), 0);
  EXPECT_EQ(desktop->currentInputSource(), "");
  EXPECT_EQ(desktop->events().back(),
            json::parse(R"({"t": 0, "selectInputSource": null, "result": 0})"));
}

// A desktop without "sources" gives no list at all, which callers can tell from an empty one.
TEST(SimInputSources, WithoutSourcesTheServiceGivesNoList) {
  auto desktop = SimDesktop::fromText("{}");
  InputSources& sources = desktop->platform().inputSources;
  EXPECT_FALSE(sources.createInputSourceList(nullptr, true));
  EXPECT_FALSE(sources.copyPreference("AppleSelectedInputSources", "com.apple.HIToolbox"));
  EXPECT_EQ(desktop->currentInputSource(), "");
}

}  // namespace
}  // namespace quelt
