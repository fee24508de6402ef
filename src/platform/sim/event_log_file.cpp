#include "platform/sim/event_log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quelt::sim {
namespace {

// Entries of one request are kept until its answer; a long wait may make many, so they go out
// in pieces of this size meanwhile.
constexpr size_t kMostPendingBytes = 1 << 16;

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

void report(const std::string& path, const char* problem) {
  std::fprintf(stderr, "%s: %s\n", path.c_str(), problem);
}

}  // namespace

std::unique_ptr<EventLogFile> EventLogFile::open(const std::string& path,
                                                 const std::string& desktopPath) {
  // Not truncated on opening: the file is known to be another than the desktop's only once it
  // is open. O_NONBLOCK makes a FIFO without a reader fail at once (ENXIO) instead of holding
  // the process before it has answered anything.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) {
    report(path, errno == ENXIO ? "is a FIFO that nobody reads" : "cannot be written");
    return nullptr;
  }
  struct stat events {};
  struct stat desktop {};
  if (::fstat(fd, &events) != 0) {
    ::close(fd);
    report(path, "cannot be written");
    return nullptr;
  }
  if (::stat(desktopPath.c_str(), &desktop) == 0 && sameFile(events, desktop)) {
    ::close(fd);
    report(path, "is the desktop file itself");
    return nullptr;
  }
  // Writes wait for a slow reader from here on, so that no entry is lost to EAGAIN.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
      (S_ISREG(events.st_mode) && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    report(path, "cannot be written");
    return nullptr;
  }
  return std::unique_ptr<EventLogFile>(new EventLogFile(fd, path));
}

EventLogFile::~EventLogFile() { ::close(fd_); }

void EventLogFile::addLine(std::string_view line) {
  if (failed_) return;
  pending_.append(line).push_back('\n');
  if (pending_.size() >= kMostPendingBytes) flush();
}

void EventLogFile::flush() {
  size_t written = 0;
  while (!failed_ && written < pending_.size()) {
    const ssize_t n = ::write(fd_, pending_.data() + written, pending_.size() - written);
    if (n > 0) {
      written += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      failed_ = true;
      const std::string problem = std::string("writing the event log failed: ") +
                                  (n < 0 ? std::strerror(errno) : "nothing was written");
      report(path_, problem.c_str());
    }
  }
  pending_.clear();
}

}  // namespace quelt::sim
