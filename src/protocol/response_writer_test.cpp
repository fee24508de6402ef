#include "protocol/response_writer.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace quelt {
namespace {

TEST(ResponseWriter, WritesCompactEscapedUtf8) {
  struct Case {
    Json value;
    const char* expected;
  };
  const Case cases[] = {
      {Json{{"a", "x/y"}}, R"({"a":"x\/y"})"},
      {Json("quote \" back \\ nl \n cr \r tab \t"), R"("quote \" back \\ nl \n cr \r tab \t")"},
      {Json(std::string("\x01\x1f", 2)), R"("\u0001\u001f")"},
      {Json("caf\xC3\xA9 \xE2\x9C\x93"), "\"caf\xC3\xA9 \xE2\x9C\x93\""},  // raw UTF-8
      {Json(std::string("bad \xFF byte")), "\"bad \xEF\xBF\xBD byte\""},
      {Json{{"t", true}, {"f", false}}, R"({"f":false,"t":true})"},
      {Json::array({1, -2, 2.5, 10.0, -0.0}), "[1,-2,2.5,10,0]"},
      {Json(0.1), "0.1"},
      {Json(1e300), "1e+300"},
      {Json::object(), "{}"},
      {Json::array(), "[]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(serializeJson(c.value), std::string(c.expected)) << c.value.dump();
  }
}

TEST(ResponseWriter, RefusesNumbersThatAreNotFinite) {
  EXPECT_EQ(serializeJson(Json{{"x", std::numeric_limits<double>::infinity()}}), std::nullopt);
  EXPECT_EQ(serializeJson(Json::array({1, std::nan("")})), std::nullopt);
}

TEST(ResponseWriter, TheOnlyLineFeedIsTheTerminator) {
  std::string text = *serializeJson(Json{{"m", "line1\nline2\r\n"}});
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

}  // namespace
}  // namespace quelt
