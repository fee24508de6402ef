#include "platform/posix/fd_io.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace quelt {

namespace {

// A parent may hand over a non-blocking descriptor (event-loop clients do). EAGAIN then means "not
// yet", never end of input nor written: wait until the descriptor is ready and try again.
void waitUntilReady(int fd, short events) {
  pollfd entry{fd, events, 0};
  while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {
  }
}

bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

}  // namespace

bool FdLineSource::takeLine(std::string& line) {
  const size_t newline = buffer_.find('\n', start_ + scanned_);
  if (newline == std::string::npos) {
    scanned_ = buffer_.size() - start_;
    if (!eof_ || start_ >= buffer_.size()) return false;
  }
  // Without a line feed at end of input, the final line without a terminator.
  size_t end = newline == std::string::npos ? buffer_.size() : newline;
  if (end > start_ && buffer_[end - 1] == '\r') --end;
  line.assign(buffer_, start_, end - start_);
  start_ = newline == std::string::npos ? buffer_.size() : newline + 1;
  scanned_ = 0;
  return true;
}

void FdLineSource::fill(bool wait) {
  constexpr size_t kChunk = 1 << 16;
  // Drop consumed bytes before growing, so a long session does not accumulate input.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  const size_t old = buffer_.size();
  buffer_.resize(old + kChunk);
  ssize_t n;
  for (;;) {
    n = ::read(fd_, buffer_.data() + old, kChunk);
    if (n >= 0 || (errno != EINTR && !wouldBlock(errno))) break;
    if (errno == EINTR) continue;
    if (!wait) break;
    waitUntilReady(fd_, POLLIN);
  }
  const int error = n < 0 ? errno : 0;
  buffer_.resize(old + (n > 0 ? static_cast<size_t>(n) : 0));
  if (n == 0 || (n < 0 && !wouldBlock(error))) eof_ = true;
}

bool FdLineSource::readLine(std::string& line) {
  for (;;) {
    if (takeLine(line)) return true;
    if (eof_) return false;
    fill(true);
  }
}

LineReadiness FdLineSource::readLineIfReady(std::string& line) {
  if (takeLine(line)) return LineReadiness::line;
  if (!eof_) {
    pollfd entry{fd_, POLLIN, 0};
    int ready;
    while ((ready = ::poll(&entry, 1, 0)) < 0 && errno == EINTR) {
    }
    // Readable, hung up or in error: a read now does not wait, and tells which.
    if (ready > 0) fill(false);
  }
  if (takeLine(line)) return LineReadiness::line;
  return eof_ ? LineReadiness::ended : LineReadiness::notYet;
}

void FdByteSink::writeAll(std::string_view bytes) { writeAllOf({&bytes, 1}); }

void FdByteSink::writeAllOf(std::span<const std::string_view> pieces) {
  constexpr size_t kMostPieces = 8;
  size_t next = 0;     // the first piece not yet written whole
  size_t written = 0;  // bytes of it already written
  while (next < pieces.size()) {
    iovec vectors[kMostPieces];
    size_t count = 0;
    for (size_t i = next; i < pieces.size() && count < kMostPieces; ++i, ++count) {
      const std::string_view rest = pieces[i].substr(i == next ? written : 0);
      vectors[count].iov_base = const_cast<char*>(rest.data());
      vectors[count].iov_len = rest.size();
    }
    const ssize_t n = ::writev(fd_, vectors, static_cast<int>(count));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (wouldBlock(errno)) {
        waitUntilReady(fd_, POLLOUT);
        continue;
      }
      return;  // the reader is gone; nothing else can be done with this response
    }
    written += static_cast<size_t>(n);
    while (next < pieces.size() && written >= pieces[next].size()) {
      written -= pieces[next].size();
      ++next;
    }
  }
}

void enlargePipeBuffer(int fd) {
#if defined(F_SETPIPE_SZ) && defined(F_GETPIPE_SZ)
  constexpr int kWanted = 1 << 20;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISFIFO(status.st_mode)) return;
  const int current = ::fcntl(fd, F_GETPIPE_SZ);
  if (current < 0 || current >= kWanted) return;
  // Above /proc/sys/fs/pipe-max-size (or over the user's pipe quota) the call fails; the limit
  // is tried first, then nothing more.
  int limit = kWanted;
  if (FILE* file = std::fopen("/proc/sys/fs/pipe-max-size", "r")) {
    if (std::fscanf(file, "%d", &limit) != 1) limit = kWanted;
    std::fclose(file);
  }
  if (limit > kWanted) limit = kWanted;
  if (limit > current) ::fcntl(fd, F_SETPIPE_SZ, limit);
#else
  (void)fd;  // pipe buffers have a fixed size here
#endif
}

void ignoreSigpipe() { std::signal(SIGPIPE, SIG_IGN); }

}  // namespace quelt
