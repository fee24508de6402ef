// The file the simulator writes its event log to (--events). It never truncates the desktop
// file, never waits for a FIFO's reader to appear, and does not lose entries silently: the first
// failed write is reported on stderr and remembered, so that the process can exit non-zero.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quelt::sim {

class EventLogFile {
 public:
  // The log at path, emptied, or nothing after one line on stderr naming path and the problem:
  // it cannot be opened for writing, it is desktopPath's file itself (by device and inode,
  // whatever name reaches it), or it is a FIFO that nobody reads.
  static std::unique_ptr<EventLogFile> open(const std::string& path,
                                            const std::string& desktopPath);
  ~EventLogFile();
  EventLogFile(const EventLogFile&) = delete;
  EventLogFile& operator=(const EventLogFile&) = delete;

  // Adds one line (a line feed is appended). Written by flush(), or as soon as enough waits.
  void addLine(std::string_view line);
  // Writes what was added. After a failure nothing more is written: a log with a gap would
  // read as a complete one.
  void flush();
  bool failed() const { return failed_; }

 private:
  EventLogFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

  int fd_;
  std::string path_;
  std::string pending_;
  bool failed_ = false;
};

}  // namespace quelt::sim
