#include "platform/common/utc_time.h"

#include <gtest/gtest.h>

namespace quelt {
namespace {

TEST(UtcTimestamp, WholeSecondsInUtc) {
  EXPECT_EQ(formatUtcTimestamp(0), "1970-01-01T00:00:00Z");
  EXPECT_EQ(formatUtcTimestamp(1767225600.999), "2026-01-01T00:00:00Z");
  EXPECT_EQ(formatUtcTimestamp(951782399), "2000-02-28T23:59:59Z");
  EXPECT_EQ(formatUtcTimestamp(951782400 + 86399.5), "2000-02-29T23:59:59Z");
  EXPECT_EQ(formatUtcTimestamp(-1.5), "1969-12-31T23:59:58Z");
}

}  // namespace
}  // namespace quelt
