// Hostile desktop texts are refused with the path of their problem, as every bad file is.
#include "platform/sim/desktop_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim_desktop.h"

namespace quelt::sim {
namespace {

// Applications nested through their elements' "children" lists, depth elements deep.
std::string nestedElements(size_t depth) {
  std::string text = R"({"applications": [{"pid": 1, "element": )";
  for (size_t i = 0; i < depth; ++i) text += R"({"children": [)";
  text += "{}";
  for (size_t i = 0; i < depth; ++i) text += "]}";
  return text + "}]}";
}

std::string problemOf(const std::string& text, std::string* path = nullptr) {
  try {
    parseDesktopText(text);
  } catch (const DesktopFileError& e) {
    if (path) *path = e.path();
    return e.what();
  }
  return "parsed";
}

TEST(DesktopText, ADeepTreeWithinTheLimitParsesAndLoads) {
  // Levels: the file, "applications", the application, then two per element.
  const size_t depth = (kMaxDesktopNesting - 3) / 2 - 1;
  EXPECT_EQ(problemOf(nestedElements(depth)), "parsed");
  EXPECT_NO_THROW(SimDesktop::fromText(nestedElements(depth)));
}

TEST(DesktopText, NestingBeyondTheLimitNamesThePathWhereItGoesTooDeep) {
  std::string path;
  const std::string problem = problemOf(nestedElements(30000), &path);
  EXPECT_NE(problem.find("nests deeper than 1000 levels"), std::string::npos)
      << problem.substr(0, 200);
  // Level 4 is the element; each further level of elements adds its "children" list and the
  // child in it. The list that would be level 1001 is where it goes too deep.
  std::string expected = "applications[0].element";
  for (size_t level = 5; level + 2 <= kMaxDesktopNesting + 1; level += 2)
    expected += ".children[0]";
  EXPECT_EQ(path, expected + ".children");
}

TEST(DesktopText, ANumberBeyondDoubleRangeNamesItsPath) {
  std::string path;
  const std::string problem = problemOf(
      R"({"applications": [{"pid": 1, "element": {"frame": [0, 0, 1e400, 10]}}]})", &path);
  EXPECT_EQ(path, "applications[0].element.frame[2]");
  EXPECT_NE(problem.find("is a number beyond double range"), std::string::npos) << problem;
  EXPECT_EQ(problemOf(R"({"clock": -1e999})", &path), "clock: is a number beyond double range");
}

TEST(DesktopText, AKeyGivenTwiceInOneObjectNamesItsPath) {
  struct Case {
    const char* text;
    const char* path;
  };
  const Case cases[] = {
      // The second "subrole" would have made the secure field a plain one.
      {R"({"applications": [{"pid": 1, "element": {"children": [
          {"role": "AXTextField", "subrole": "AXSecureTextField", "subrole": "AXTextField"}]}}]})",
       "applications[0].element.children[0].subrole"},
      {R"({"clock": {}, "clock": {}})", "clock"},
      {R"({"applications": [{"pid": 1, "element": {"attributes": {"AXValue": "a", "AXValue": "b"}}}]})",
       "applications[0].element.attributes.AXValue"},
  };
  for (const Case& c : cases) {
    std::string path;
    const std::string problem = problemOf(c.text, &path);
    EXPECT_EQ(path, c.path) << c.text;
    EXPECT_NE(problem.find("is a duplicate key"), std::string::npos) << problem;
  }
  // Equal keys in different objects are no duplicate.
  EXPECT_EQ(problemOf(R"({"applications": [{"pid": 1, "element": {"children": [
      {"role": "AXButton"}, {"role": "AXButton"}]}}]})"),
            "parsed");
}

TEST(DesktopText, SyntaxErrorsStayTheLibrarysMessage) {
  std::string path = "?";
  EXPECT_EQ(problemOf("{", &path).rfind("is not JSON: parse error at line 1, column 2: ", 0), 0u);
  EXPECT_EQ(path, "");
}

}  // namespace
}  // namespace quelt::sim
