/*
 * Checks AttributeStore's lookup, insertion and erasure against names chosen to collide. The tests
 * share kNames, whose long entries agree in length, first eight and last eight bytes, so the
 * fingerprint alone cannot separate them. Two of the tests fill a store from that list; the other
 * follows two names through insertion, overwriting and removal.
 */
#include "platform/sim/attribute_store.h"

#include <gtest/gtest.h>

#include <string>

namespace quelt::sim {
namespace {

// Names that share a length and their first or last eight bytes, and long ones that differ only
// in the middle, where the fingerprint cannot tell them apart.
const char* kNames[] = {"",
                        "A",
                        "AXRole",
                        "AXSize",
                        "AXTitle",
                        "AXValue",
                        "AXEnabled",
                        "AXFocused",
                        "AXSubrole",
                        "AXPosition",
                        "AXChildren",
                        "AXDescription",
                        "AXSelectedTextRange",
                        "AXSelectedTextRanges",
                        "AXPrefix-0-middle-Suffix",
                        "AXPrefix-1-middle-Suffix"};

TEST(AttributeStore, FindsEveryNameAndOnlyIt) {
  AttributeStore store;
  for (const char* name : kNames) store[name] = std::string(name) + "!";
  ASSERT_EQ(store.size(), std::size(kNames));
  for (const char* name : kNames) {
    auto it = store.find(name);
    ASSERT_NE(it, store.end()) << name;
    EXPECT_EQ(it->first, name);
    EXPECT_EQ(*it->second.get<std::string>(), std::string(name) + "!");
    EXPECT_EQ(store.count(name), 1u) << name;
  }
  // The third name has the same length, 24, and the same outer bytes as two stored names, so the
  // full string compare alone can reject it. The last is a prefix of a stored name.
  for (const char* absent : {"AXrole", "AXRolf", "AXPrefix-2-middle-Suffix", "AXSelectedText"}) {
    EXPECT_EQ(store.find(absent), store.end()) << absent;
    EXPECT_EQ(store.count(absent), 0u) << absent;
  }
}

TEST(AttributeStore, EmplaceKeepsAPresentValueAndEraseRemovesOne) {
  AttributeStore store;
  EXPECT_TRUE(store.emplace("AXRole", std::string("AXButton")).second);
  EXPECT_FALSE(store.try_emplace("AXRole", std::string("AXWindow")).second);
  EXPECT_EQ(*store.find("AXRole")->second.get<std::string>(), "AXButton");
  store["AXSize"] = Size{3, 4};
  // Unlike the emplace calls above, assignment replaces the value, here even with one of another
  // type.
  store["AXRole"] = true;
  EXPECT_TRUE(*store.find("AXRole")->second.get<bool>());

  store.erase(store.find("AXRole"));
  EXPECT_EQ(store.count("AXRole"), 0u);
  ASSERT_NE(store.find("AXSize"), store.end());
  EXPECT_EQ(store.find("AXSize")->second.get<Size>()->height, 4);
  store.erase(store.find("AXSize"));
  EXPECT_TRUE(store.empty());
}

TEST(AttributeStore, AfterEachEraseEveryOtherNameIsFoundAgain) {
  AttributeStore store;
  for (const char* name : kNames) store[name] = std::string(name);
  for (size_t erased = 0; erased < std::size(kNames); ++erased) {
    // Names were inserted in this order, so the erased entry is the first one and the rest shift
    // down. The counts below would fail if erasing cleared bits that a remaining name still needs.
    store.erase(store.find(kNames[erased]));
    EXPECT_EQ(store.count(kNames[erased]), 0u) << kNames[erased];
    for (size_t i = erased + 1; i < std::size(kNames); ++i) {
      EXPECT_EQ(store.count(kNames[i]), 1u) << kNames[i] << " after erasing " << kNames[erased];
    }
  }
  EXPECT_TRUE(store.empty());
  store["AXRole"] = true;
  EXPECT_EQ(store.count("AXRole"), 1u);
  EXPECT_EQ(store.count("AXSize"), 0u);
}

}  // namespace
}  // namespace quelt::sim
