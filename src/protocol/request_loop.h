// The request loop: reads request lines, checks the envelope, hands each method to the
// operations behind a MethodHandler and writes exactly one response line per request line. It
// knows the envelopes and the wire form, and nothing of what the methods do.
#pragma once

#include <array>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "platform/line_io.h"
#include "protocol/json.h"
#include "protocol/response_writer.h"

namespace quelt {

// A result that writes itself as response text instead of being built as a document.
class WrittenResult {
 public:
  virtual ~WrittenResult() = default;
  // Writes the value of "result". A part already written as text on its own (an observed
  // tree) is left out, for the line to send from where it lies: its place in the writer's text
  // goes to *apartAt.
  virtual void write(JsonWriter& writer, size_t* apartAt) const = 0;
  // That part's text, or nullptr; the loop takes its storage back once the line is written.
  virtual std::string* apartText() = 0;
};

// What an operation answers with: a result map, or a result that writes itself.
using OperationResult = std::variant<Json, std::unique_ptr<WrittenResult>>;

// The operations behind the loop.
class MethodHandler {
 public:
  virtual ~MethodHandler() = default;
  // The result of method for request, or a throw (HelperError, or any other exception) that
  // the loop answers as an error. apartBuffer lends its storage to a part written on its own.
  virtual OperationResult dispatch(const std::string& method, const Json& request,
                                   std::string& apartBuffer) = 0;
};

// What a caller answering line after line keeps from one response to the next, so that
// responses make room only while they grow: the line, and the part written on its own.
struct ResponseBuffers {
  std::string line;
  std::string tree;
};

// A response line as the pieces that make it, one after another: an observed tree is sent from
// the buffer it was written into rather than copied into the line.
class ResponseLine {
 public:
  explicit ResponseLine(std::initializer_list<std::string_view> pieces) {
    for (const std::string_view piece : pieces) pieces_[count_++] = piece;
  }
  std::span<const std::string_view> pieces() const { return {pieces_.data(), count_}; }
  std::string joined() const;

 private:
  std::array<std::string_view, 3> pieces_{};
  size_t count_ = 0;
};

// The response line (with its terminating line feed) for one request line, written into
// buffers; the pieces hold until buffers change.
ResponseLine respond(MethodHandler& handler, std::string_view line, ResponseBuffers& buffers);
// The same with buffers of its own, joined.
std::string respond(MethodHandler& handler, std::string_view line);
// Reads lines until end of input, writing one response line per request line.
void runRequestLoop(MethodHandler& handler, LineSource& input, ByteSink& output);

// The request's "id" when the line is a JSON object whose "id" is a string; parses afresh.
std::optional<std::string> extractId(std::string_view line);

}  // namespace quelt
