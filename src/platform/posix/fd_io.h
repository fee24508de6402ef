// Request lines from a file descriptor and response bytes to one, unbuffered.
#pragma once

#include <string>
#include <string_view>

#include "platform/line_io.h"

namespace quelt {

class FdLineSource : public LineSource {
 public:
  explicit FdLineSource(int fd) : fd_(fd) {}
  bool readLine(std::string& line) override;
  LineReadiness readLineIfReady(std::string& line) override;

 private:
  // A whole line from the buffer (or the final one at end of input) into line.
  bool takeLine(std::string& line);
  // One read into the buffer; with wait false, nothing when no byte is there yet.
  void fill(bool wait);

  int fd_;
  std::string buffer_;
  size_t start_ = 0;
  size_t scanned_ = 0;  // bytes from start_ known to hold no line feed
  bool eof_ = false;
};

class FdByteSink : public ByteSink {
 public:
  explicit FdByteSink(int fd) : fd_(fd) {}
  void writeAll(std::string_view bytes) override;
  // One gathering write for as many pieces as the system takes at once.
  void writeAllOf(std::span<const std::string_view> pieces) override;

 private:
  int fd_;
};

// When fd is a pipe, asks for a buffer that holds a large response whole (the system's limit
// for an unprivileged process, up to 1 MiB), so writing one returns while the reader still
// reads it and the next request overlaps the transfer. Any refusal leaves the pipe as it was.
void enlargePipeBuffer(int fd);

// A closed pipe must not kill the process; writes then fail with EPIPE instead.
void ignoreSigpipe();

}  // namespace quelt
