/*
 * Pins the JSON text produced by serializeJson, JsonWriter and appendJsonString. Part of the tests
 * compare with literal text; the rest compare a fast path with a plainer one, such as string()
 * with appendJsonString, or putFiniteNumber with std::to_chars. A JsonWriter keeps spare room in
 * the string it refers to, so a test reads that string only after finish() or after the writer's
 * scope has closed.
 */
#include "protocol/response_writer.h"

#include <charconv>
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "observation/base64.h"

namespace quelt {
namespace {

TEST(ResponseWriter, WritesCompactEscapedUtf8) {
  struct Case {
    Json value;
    const char* expected;
  };
  // Keys built as t, f are expected as f, t, because the writer keeps the document's own order,
  // which is sorted. The number row covers the whole-number rule: 10.0 loses its fraction and -0.0
  // its sign, while 2.5 goes through tenths (25) to "2.5".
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
  // One bad item after a good one refuses the whole document, not just that item.
  EXPECT_EQ(serializeJson(Json::array({1, std::nan("")})), std::nullopt);
}

TEST(ResponseWriter, TheOnlyLineFeedIsTheTerminator) {
  std::string text = *serializeJson(Json{{"m", "line1\nline2\r\n"}});
  EXPECT_EQ(text.find('\n'), std::string::npos);
}

TEST(JsonWriter, PutsTheCommasAndCopiesRawValues) {
  std::string text;
  JsonWriter writer(text);
  writer.beginObject();
  writer.key<"a">();
  writer.beginArray();
  writer.integer(-1);
  // Opening clears the pending comma and closing sets it, so empty containers hold no comma yet
  // are separated from what follows.
  writer.beginObject();
  writer.endObject();
  writer.beginArray();
  writer.endArray();
  writer.raw(R"({"pre":"written"})");
  // The largest uint64_t, which integer() could not take as a positive value.
  writer.unsignedInteger(18446744073709551615u);
  writer.endArray();
  // The slash rules out key<"b/c">(), which would not compile; dynamicKey escapes it at run time.
  writer.dynamicKey("b/c");
  writer.number(2.0);
  writer.key<"d">();
  writer.boolean(false);
  writer.endObject();
  writer.finish();
  EXPECT_TRUE(writer.ok());
  EXPECT_EQ(text, R"({"a":[-1,{},[],{"pre":"written"},18446744073709551615],"b\/c":2,"d":false})");
}

TEST(JsonWriter, Base64IsTheEscapedStringOfTheEncodedBytes) {
  // Every remainder of three, "/"-dense bytes (0xFF gives digit 63) past one block, and mixed.
  std::vector<std::vector<uint8_t>> inputs = {{}, {0xFF}, {0xFF, 0xFF}, {1, 2, 3}};
  // 20000 bytes make six full blocks of 3072 and a shorter one. Nearly every digit takes two
  // characters, about 53,000 in all against some 27,500 reserved at the start, so the buffer must
  // grow between blocks without losing text.
  inputs.emplace_back(20000, 0xFF);
  std::vector<uint8_t> mixed(10001);
  for (size_t i = 0; i < mixed.size(); ++i) mixed[i] = static_cast<uint8_t>(i * 7919 >> 3);
  inputs.push_back(mixed);
  for (const std::vector<uint8_t>& bytes : inputs) {
    // The existing "x" shows that the writer appends and that growing keeps earlier text.
    std::string text = "x";
    JsonWriter writer(text);
    writer.base64(bytes.data(), bytes.size());
    writer.finish();
    std::string expected = "x";
    appendJsonString(expected, base64Encode(bytes.data(), bytes.size()));
    EXPECT_EQ(text, expected) << bytes.size();
  }
}

TEST(JsonWriter, ANumberThatIsNotFiniteFailsTheWriter) {
  std::string text;
  JsonWriter writer(text);
  writer.beginArray();
  writer.number(1.5);
  EXPECT_TRUE(writer.ok());
  writer.number(-std::numeric_limits<double>::infinity());
  // Closing the array after the failure must not bring ok() back to true.
  writer.endArray();
  EXPECT_FALSE(writer.ok());
}

TEST(JsonWriter, AStringTakenAfterFinishIsLeftAlone) {
  std::string text;
  std::string taken;
  {
    JsonWriter writer(text);
    writer.string("x");
    // Marks the text as trimmed, so the destructor returns early. Otherwise it would resize the
    // moved-from string using a pointer into its former storage.
    writer.finish();
    taken = std::move(text);
    text.clear();
  }
  EXPECT_EQ(taken, "\"x\"");
  EXPECT_TRUE(text.empty());
}

// The writer's short-string and number paths against the plain escaping and std::to_chars, over
// texts made of the bytes that matter (escapes, controls, multi-byte and broken UTF-8) at every
// length around the word size and the short limit.
TEST(JsonWriter, ShortPathsWriteWhatThePlainPathsWrite) {
  const std::string pieces[] = {
      "a",    "/",        "\\",           "\"",   "\n",   std::string(1, '\x01'),
      "\x7f", "\xC3\xA9", "\xE2\x86\x92", "\xFF", "\xC3", " "};
  uint32_t seed = 7;
  // The fixed seed repeats the same inputs on every run. The shift drops the weak low bits of the
  // generator and leaves 24-bit values.
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    // The target is 0 to 71 bytes, and a last piece of three bytes can carry the text to 73, so
    // both sides of the 64-byte limit are reached.
    const size_t length = next() % 72;
    while (text.size() < length) text += pieces[next() % std::size(pieces)];
    std::string written;
    {
      JsonWriter writer(written);
      writer.beginArray();
      writer.string(text);
      // The second copy starts with a comma pending, so both starting offsets of the short path
      // are covered.
      writer.string(text);
      writer.endArray();
    }
    std::string expected = "[";
    appendJsonString(expected, text);
    expected += ",";
    appendJsonString(expected, text);
    expected += "]";
    ASSERT_EQ(written, expected) << Json(text).dump(-1, ' ', true, Json::error_handler_t::replace);
  }

  std::vector<double> numbers = {0.5,
                                 -0.5,
                                 60.5,
                                 -60.5,
                                 0.1,
                                 0.3,
                                 1e14 - 0.5,
                                 -1e14 + 0.5,
                                 99999999999999.9,
                                 1234.25,
                                 1e-7,
                                 3e15,
                                 123456789012345.6,
                                 -0.0,
                                 9999,
                                 10000,
                                 -1,
                                 2.5e-300,
                                 1e300};
  for (int i = 0; i < 20000; ++i) {
    // Tenths from -838860.8 to 838860.7; the cast to signed comes before the subtraction so that
    // it can go negative.
    numbers.push_back(static_cast<double>(static_cast<int32_t>(next()) - (1 << 23)) / 10);
    numbers.push_back(static_cast<double>(next()) / static_cast<double>(next() % 1000 + 1));
  }
  for (const double number : numbers) {
    char buffer[64];
    const std::string written(buffer, json_text::putFiniteNumber(buffer, number));
    std::string expected;
    // std::to_chars alone would give "1e+05" for 100000 and "-0" for -0.0, so whole numbers below
    // 1e15 are expected in integer form.
    if (number == std::trunc(number) && std::fabs(number) < 1e15) {
      expected = std::to_string(static_cast<int64_t>(number));
    } else {
      char digits[64];
      expected.assign(digits, std::to_chars(digits, digits + sizeof(digits), number).ptr);
    }
    ASSERT_EQ(written, expected) << number;
  }
}

}  // namespace
}  // namespace quelt
