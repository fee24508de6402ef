#include "platform/common/random_uuid.h"

#include <regex>

#include <gtest/gtest.h>

namespace quelt {
namespace {

TEST(RandomUuid, VersionFourUpperCaseAndFresh) {
  const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
  const std::string first = randomUuidString();
  const std::string second = randomUuidString();
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  EXPECT_TRUE(std::regex_match(second, form)) << second;
  EXPECT_NE(first, second);
}

}  // namespace
}  // namespace quelt
