#include "protocol/request_loop.h"

#include <variant>

#include "protocol/helper_error.h"
#include "protocol/utf8.h"

namespace quelt {
namespace {

class EnvelopeParseError : public std::exception {
 public:
  explicit EnvelopeParseError(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// Object or array at the top level, standard syntax only.
Json parseRequestText(std::string_view text) {
  Json parsed;
  try {
    parsed = Json::parse(text.begin(), text.end(), nullptr, true, false);
  } catch (const Json::exception& e) {
    throw EnvelopeParseError(echoed(e.what()));
  }
  if (!parsed.is_object() && !parsed.is_array()) {
    throw EnvelopeParseError("parse error: the top-level value must be an object or an array");
  }
  return parsed;
}

Json errorResponse(const std::string& id, const std::string& message) {
  return Json{{"id", id}, {"ok", false}, {"error", message}};
}

// The success response line written straight from the result, keys in byte order as the
// document form has them; nothing when the result holds a number that cannot be written. A
// tree already written as text is left out, at *treeTextAt of the line.
std::optional<std::string_view> writeSuccessLine(const std::string& id,
                                                 const OperationResult& result, std::string& buffer,
                                                 size_t* apartAt) {
  JsonWriter writer(buffer, JsonWriter::Overwrite{});
  writer.beginObject();
  writer.key<"id">();
  writer.string(id);
  writer.key<"ok">();
  writer.boolean(true);
  writer.key<"result">();
  if (const auto* map = std::get_if<Json>(&result)) {
    writer.value(*map);
  } else {
    std::get<std::unique_ptr<WrittenResult>>(result)->write(writer, apartAt);
  }
  writer.endObject();
  char* const end = writer.room(1);
  *end = '\n';
  writer.advance(end + 1, true);
  if (!writer.ok()) return std::nullopt;
  return writer.text();
}

std::string_view writeLine(const Json& response, std::string& buffer) {
  std::optional<std::string> text = serializeJson(response);
  if (!text) return {};
  buffer.assign(*text).push_back('\n');
  return buffer;
}

}  // namespace

std::optional<std::string> extractId(std::string_view line) {
  try {
    Json parsed = Json::parse(line.begin(), line.end(), nullptr, true, false);
    if (!parsed.is_object() || parsed.empty()) return std::nullopt;
    return readString(parsed, "id");
  } catch (...) {
    return std::nullopt;
  }
}

std::string ResponseLine::joined() const {
  std::string line;
  for (const std::string_view piece : pieces()) line.append(piece);
  return line;
}

std::string respond(MethodHandler& handler, std::string_view line) {
  ResponseBuffers buffers;
  return respond(handler, line, buffers).joined();
}

ResponseLine respond(MethodHandler& handler, std::string_view rawLine, ResponseBuffers& buffers) {
  std::string& buffer = buffers.line;
  const std::string line = replaceInvalidUtf8(rawLine);
  std::optional<OperationResult> result;
  Json failure;
  std::string id;
  try {
    Json envelope = parseRequestText(line);
    if (!envelope.is_object() || envelope.empty()) throw HelperError::invalid("request envelope");
    std::optional<std::string> requestId = readString(envelope, "id");
    if (!requestId) throw HelperError::invalid("request envelope");
    id = *requestId;
    std::optional<std::string> method = readString(envelope, "method");
    if (!method) throw HelperError::invalid("request envelope");
    const Json* requestMap = readMap(envelope, "request");
    static const Json kEmptyMap = Json::object();
    result = handler.dispatch(*method, requestMap ? *requestMap : kEmptyMap, buffers.tree);
  } catch (const HelperError& e) {
    failure = errorResponse(extractId(line).value_or("unknown"), e.description());
  } catch (const std::exception& e) {
    failure = errorResponse(extractId(line).value_or("unknown"), e.what());
  } catch (...) {
    failure = errorResponse(extractId(line).value_or("unknown"), "unexpected failure");
  }

  if (result) {
    size_t apartAt = std::string::npos;
    std::optional<std::string_view> text = writeSuccessLine(id, *result, buffer, &apartAt);
    // The part's storage goes back for the next request, and the line is sent around it.
    if (auto* written = std::get_if<std::unique_ptr<WrittenResult>>(&*result)) {
      if (std::string* apart = (*written)->apartText()) buffers.tree = std::move(*apart);
    }
    if (text && apartAt != std::string::npos) {
      return ResponseLine({text->substr(0, apartAt), buffers.tree, text->substr(apartAt)});
    }
    if (text) return ResponseLine({*text});
  } else if (std::string_view text = writeLine(failure, buffer); !text.empty()) {
    return ResponseLine({text});
  }
  // A result that cannot be written (a non-finite number) still gets an answer: the client
  // waits for exactly one line per request.
  return ResponseLine(
      {writeLine(errorResponse(extractId(line).value_or("unknown"),
                               HelperError::unavailable("response encoding").description()),
                 buffer)});
}

void runRequestLoop(MethodHandler& handler, LineSource& input, ByteSink& output) {
  std::string line;
  ResponseBuffers buffers;
  while (input.readLine(line)) output.writeAllOf(respond(handler, line, buffers).pieces());
}

}  // namespace quelt
