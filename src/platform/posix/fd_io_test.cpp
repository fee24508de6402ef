#include "platform/posix/fd_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <thread>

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

// Pieces larger than a small non-blocking pipe, one of them empty, go through in order while a
// reader drains the pipe: writes end part-way through a piece and the pipe is full at times.
TEST(FdByteSink, WritesPiecesWholeAndInOrderThroughAFullNonBlockingPipe) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
  ::fcntl(ends[1], F_SETFL, ::fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  std::string head(100, 'h');
  std::string tree(300000, 't');
  for (size_t i = 0; i < tree.size(); i += 997) tree[i] = static_cast<char>('a' + i % 26);
  const std::string tail(5000, 'e');
  const std::string_view pieces[] = {head, "", tree, tail, "\n"};
  std::string received;
  std::thread reader([&] {
    char chunk[8192];
    ssize_t n;
    while ((n = ::read(ends[0], chunk, sizeof(chunk))) > 0) received.append(chunk, n);
  });
  FdByteSink sink(ends[1]);
  sink.writeAllOf(pieces);
  ::close(ends[1]);
  reader.join();
  ::close(ends[0]);
  EXPECT_TRUE(received == head + tree + tail + "\n") << received.size();
}

// A front end listening while an operation runs: lines come as they are complete, never by
// waiting, and the final line without a terminator comes once the writer is gone.
TEST(FdLineSource, GivesReadyLinesWithoutWaiting) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  FdLineSource source(ends[0]);
  std::string line;
  EXPECT_EQ(source.readLineIfReady(line), LineReadiness::notYet);  // an empty pipe
  ASSERT_EQ(::write(ends[1], "ping\r\npart", 10), 10);
  EXPECT_EQ(source.readLineIfReady(line), LineReadiness::line);
  EXPECT_EQ(line, "ping");
  EXPECT_EQ(source.readLineIfReady(line), LineReadiness::notYet);  // "part" is not whole yet
  ASSERT_EQ(::write(ends[1], "ial\nnext", 8), 8);
  ASSERT_TRUE(source.readLine(line));  // both ways of reading share one buffer
  EXPECT_EQ(line, "partial");
  ::close(ends[1]);
  EXPECT_EQ(source.readLineIfReady(line), LineReadiness::line);
  EXPECT_EQ(line, "next");
  EXPECT_EQ(source.readLineIfReady(line), LineReadiness::ended);
  EXPECT_FALSE(source.readLine(line));
  ::close(ends[0]);
}

}  // namespace
}  // namespace quelt
