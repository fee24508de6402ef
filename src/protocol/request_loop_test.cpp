#include "protocol/request_loop.h"

#include <gtest/gtest.h>

#include "app/quelt_desktop_control_helper.h"
#include "platform/line_io.h"
#include "platform/unavailable/unavailable_platform.h"

namespace quelt {
namespace {

Json respondTo(QueltDesktopControlHelper& helper, std::string_view line) {
  std::string text = helper.respond(line);
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_EQ(text.find('\n'), text.size() - 1);
  return Json::parse(text);
}

class RequestLoopTest : public ::testing::Test {
 protected:
  UnavailableDesktop desktop;
  QueltDesktopControlHelper helper{desktop.platform()};
};

TEST_F(RequestLoopTest, EnvelopeFailuresEchoTheIdOnlyWhenItIsAString) {
  struct Case {
    std::string line;
    std::string id;
    std::string error;  // "" for the JSON reader's own message
  };
  const Case cases[] = {
      {"", "unknown", ""},
      {"not json", "unknown", ""},
      {"\"a string\"", "unknown", ""},
      {"42", "unknown", ""},
      {"null", "unknown", ""},
      {"[{\"id\":\"1\",\"method\":\"stop\"}]", "unknown", "invalid request: request envelope"},
      {"{}", "unknown", "invalid request: request envelope"},
      {R"({"id":5,"method":"stop"})", "unknown", "invalid request: request envelope"},
      {R"({"id":"a"})", "a", "invalid request: request envelope"},
      {R"({"id":"a","method":7})", "a", "invalid request: request envelope"},
      {R"({"id":"a","method":"Readiness"})", "a", "invalid request: unsupported method Readiness"},
      // A name is quoted back at most 300 bytes long, like a parse error's token.
      {R"({"id":"a","method":")" + std::string(100000, 'm') + "\"}", "a",
       "invalid request: unsupported method " + std::string(300, 'm') + "\u2026"},
      {R"({"id":"a/b","method":"observe"})", "a/b", "permission required: accessibility"},
      {R"({"id":"a","method":"act","request":{}})", "a", "permission required: accessibility"},
  };
  for (const Case& c : cases) {
    Json response = respondTo(helper, c.line);
    EXPECT_EQ(response["id"], c.id) << c.line;
    EXPECT_EQ(response["ok"], false) << c.line;
    EXPECT_FALSE(response.contains("result"));
    ASSERT_TRUE(response["error"].is_string());
    if (!c.error.empty()) {
      EXPECT_EQ(response["error"], c.error) << c.line;
    }
  }
}

TEST_F(RequestLoopTest, StopIsAnsweredAndRequestMapsOfOtherTypesAreEmpty) {
  Json stop = respondTo(helper, R"({"id":"s","method":"stop","request":[1,2]})");
  EXPECT_EQ(stop, Json::parse(R"({"id":"s","ok":true,"result":{"stopped":true}})"));
  Json ready = respondTo(helper, R"({"id":"r","method":"readiness","request":"x","extra":1})");
  EXPECT_EQ(ready["ok"], true);
  EXPECT_EQ(ready["result"]["state"], "blocked");
  EXPECT_EQ(ready["result"]["capabilities"], Json::array());
  EXPECT_EQ(ready["result"]["bundleIdentifier"], "");
}

TEST_F(RequestLoopTest, InvalidUtf8IsReadAsReplacementCharacters) {
  Json response = respondTo(helper, "{\"id\":\"\xFF\",\"method\":\"stop\"}");
  EXPECT_EQ(response["id"], "\xEF\xBF\xBD");
  EXPECT_EQ(response["ok"], true);
}

TEST_F(RequestLoopTest, HostileLinesGetOneBoundedErrorEach) {
  const std::string deep(1000000, '[');
  const std::string longToken = "{\"id\":\"x\",\"v\":" + std::string(1 << 20, 't') + "}";
  const std::string bigNumbers[] = {
      R"({"id":"x","method":"stop","v":1e400})",
      "{\"id\":\"x\",\"method\":\"stop\",\"v\":" + std::string(400, '9') + "}"};
  for (const std::string& line : {deep, longToken}) {
    Json response = respondTo(helper, line);
    EXPECT_EQ(response["id"], "unknown");
    EXPECT_LT(response["error"].get<std::string>().size(), 1000u);
  }
  for (const std::string& line : bigNumbers) {
    Json response = respondTo(helper, line);
    EXPECT_TRUE(response["ok"].is_boolean());
  }
}

TEST(ExtractId, FindsOnlyStringIdsOfObjects) {
  EXPECT_EQ(extractId(R"({"id":"7"})"), "7");
  EXPECT_EQ(extractId(R"({"id":5})"), std::nullopt);
  EXPECT_EQ(extractId(""), std::nullopt);
  EXPECT_EQ(extractId("[\"id\"]"), std::nullopt);
  EXPECT_EQ(extractId("{}"), std::nullopt);
  EXPECT_EQ(extractId("{\"id\":\"x\""), std::nullopt);
}

class StringLines : public LineSource {
 public:
  explicit StringLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool readLine(std::string& line) override {
    if (next_ >= lines_.size()) return false;
    line = lines_[next_++];
    return true;
  }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

class StringSink : public ByteSink {
 public:
  void writeAll(std::string_view bytes) override { text.append(bytes); }
  std::string text;
};

TEST_F(RequestLoopTest, OneResponseLinePerRequestInOrderUntilEndOfInput) {
  StringLines input({R"({"id":"1","method":"stop"})", "", R"({"id":"3","method":"readiness"})"});
  StringSink output;
  helper.run(input, output);
  std::vector<Json> responses;
  size_t start = 0;
  for (size_t nl; (nl = output.text.find('\n', start)) != std::string::npos; start = nl + 1) {
    responses.push_back(Json::parse(output.text.substr(start, nl - start)));
  }
  ASSERT_EQ(responses.size(), 3u);
  EXPECT_EQ(responses[0]["id"], "1");
  EXPECT_EQ(responses[1]["id"], "unknown");
  EXPECT_EQ(responses[2]["id"], "3");
}

}  // namespace
}  // namespace quelt
