#include "protocol/request_loop.h"

#include <variant>

#include "app/quelt_desktop_control_helper.h"
#include "observation/record_writer.h"
#include "protocol/helper_error.h"
#include "protocol/line_io.h"
#include "protocol/response_writer.h"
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
                                                 size_t* treeTextAt) {
  JsonWriter writer(buffer, JsonWriter::Overwrite{});
  writer.beginObject();
  writer.key<"id">();
  writer.string(id);
  writer.key<"ok">();
  writer.boolean(true);
  writer.key<"result">();
  std::visit(
      [&writer, treeTextAt](const auto& value) {
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, Json>) {
          writer.value(value);
        } else if constexpr (std::is_same_v<Value, ObservationRecord>) {
          writeRecord(writer, value, treeTextAt);
        } else {
          writeRecord(writer, value);
        }
      },
      result);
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

OperationResult QueltDesktopControlHelper::dispatch(const std::string& method, const Json& request,
                                                    std::string& treeBuffer) {
  if (method == "readiness") return readiness();
  if (method == "request-permissions") return requestPermissions();
  if (method == "observe") return observe(request, TreeForm::kText, std::move(treeBuffer));
  if (method == "act") return act(request);
  if (method == "stop") return Json{{"stopped", true}};
  throw HelperError::invalid("unsupported method " + echoed(method));
}

std::string QueltDesktopControlHelper::ResponseLine::joined() const {
  std::string line;
  for (const std::string_view piece : pieces()) line.append(piece);
  return line;
}

std::string QueltDesktopControlHelper::respond(std::string_view line) {
  ResponseBuffers buffers;
  return respond(line, buffers).joined();
}

QueltDesktopControlHelper::ResponseLine QueltDesktopControlHelper::respond(
    std::string_view rawLine, ResponseBuffers& buffers) {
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
    result = dispatch(*method, requestMap ? *requestMap : kEmptyMap, buffers.tree);
  } catch (const HelperError& e) {
    failure = errorResponse(extractId(line).value_or("unknown"), e.description());
  } catch (const std::exception& e) {
    failure = errorResponse(extractId(line).value_or("unknown"), e.what());
  } catch (...) {
    failure = errorResponse(extractId(line).value_or("unknown"), "unexpected failure");
  }

  if (result) {
    size_t treeTextAt = std::string::npos;
    std::optional<std::string_view> text = writeSuccessLine(id, *result, buffer, &treeTextAt);
    // The tree's storage goes back for the next request, and the line is sent around it.
    if (auto* observation = std::get_if<ObservationRecord>(&*result)) {
      if (observation->accessibilityTreeText) {
        buffers.tree = std::move(*observation->accessibilityTreeText);
      }
    }
    if (text && treeTextAt != std::string::npos) {
      return ResponseLine({text->substr(0, treeTextAt), buffers.tree, text->substr(treeTextAt)});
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

void QueltDesktopControlHelper::run(LineSource& input, ByteSink& output) {
  std::string line;
  ResponseBuffers buffers;
  while (input.readLine(line)) output.writeAllOf(respond(line, buffers).pieces());
}

}  // namespace quelt
