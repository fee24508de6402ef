#include "protocol/json.h"

#include <gtest/gtest.h>

namespace quelt {
namespace {

struct IntegerCase {
  const char* json;
  std::optional<int64_t> expected;
};

TEST(TypedReads, IntegersAreWholeNumbersInSigned64BitRange) {
  const IntegerCase cases[] = {
      {"12", 12},
      {"12.0", 12},
      {"-7", -7},
      {"12.5", std::nullopt},
      {"\"12\"", std::nullopt},
      {"true", std::nullopt},
      {"null", std::nullopt},
      {"9223372036854775807", INT64_MAX},
      {"9223372036854775808", std::nullopt},  // one past the range, read as unsigned
      {"-9223372036854775808", INT64_MIN},
      {"9.3e18", std::nullopt},  // whole, but beyond the range
      {"1e3", 1000},
  };
  for (const IntegerCase& c : cases) {
    Json map = Json::parse(std::string("{\"k\":") + c.json + "}");
    EXPECT_EQ(readInteger(map, "k"), c.expected) << c.json;
  }
}

TEST(TypedReads, NothingIsConvertedBetweenTypes) {
  Json map = Json::parse(R"({"s":"true","b":true,"n":1,"o":{},"a":["x","y"],"mixed":["x",1]})");
  EXPECT_EQ(readString(map, "s"), "true");
  EXPECT_EQ(readBool(map, "s"), std::nullopt);
  EXPECT_EQ(readBool(map, "b"), true);
  EXPECT_EQ(readBool(map, "n"), std::nullopt);
  EXPECT_EQ(readInteger(map, "b"), std::nullopt);
  EXPECT_EQ(readNumber(map, "n"), 1.0);
  EXPECT_EQ(readNumber(map, "s"), std::nullopt);
  EXPECT_NE(readMap(map, "o"), nullptr);
  EXPECT_EQ(readMap(map, "a"), nullptr);
  EXPECT_EQ(readStringList(map, "a"), (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(readStringList(map, "mixed"), std::nullopt);
  EXPECT_EQ(readString(map, "missing"), std::nullopt);
  EXPECT_EQ(readString(Json::array(), "s"), std::nullopt);
}

}  // namespace
}  // namespace quelt
