#include "platform/posix/fd_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace quelt {
namespace {

TEST(EnlargePipeBuffer, GrowsAPipeAndStillDeliversEveryByte) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const int before = ::fcntl(ends[1], F_GETPIPE_SZ);
  enlargePipeBuffer(ends[1]);
  const int after = ::fcntl(ends[1], F_GETPIPE_SZ);
  EXPECT_GE(after, before);
  EXPECT_LE(after, 1 << 20);

  // A line larger than the old buffer goes in whole before anyone reads.
  const std::string line(static_cast<size_t>(after) - 1, 'x');
  FdByteSink sink(ends[1]);
  sink.writeAll(line);
  ::close(ends[1]);
  FdLineSource source(ends[0]);
  std::string read;
  ASSERT_TRUE(source.readLine(read));
  EXPECT_EQ(read, line);
  ::close(ends[0]);
}

TEST(EnlargePipeBuffer, LeavesOtherDescriptorsAlone) {
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  enlargePipeBuffer(::fileno(file));
  enlargePipeBuffer(-1);
  std::fclose(file);
}

}  // namespace
}  // namespace quelt
