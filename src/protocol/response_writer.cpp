#include "protocol/response_writer.h"

#include <charconv>
#include <cmath>

#include "protocol/utf8.h"

namespace quelt {
namespace {

bool needsEscape(unsigned char c) { return c < 0x20 || c == '"' || c == '\\' || c == '/'; }

void appendEscapedValidUtf8(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (!needsEscape(c)) continue;
    out.append(text.substr(start, i - start));
    start = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '/':
        out += "\\/";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(text.substr(start));
}

void appendNumber(std::string& out, double d) {
  // Whole numbers are written without a fraction, as integers are.
  if (d == std::trunc(d) && std::fabs(d) < 1e15) {
    if (d == 0) d = 0;  // no "-0"
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(d));
    out.append(buf, res.ptr);
    return;
  }
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, d);
  out.append(buf, res.ptr);
}

bool appendValue(std::string& out, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      out += "null";
      return true;
    case Json::value_t::boolean:
      out += value.get<bool>() ? "true" : "false";
      return true;
    case Json::value_t::number_integer: {
      char buf[32];
      auto res = std::to_chars(buf, buf + sizeof buf, value.get<int64_t>());
      out.append(buf, res.ptr);
      return true;
    }
    case Json::value_t::number_unsigned: {
      char buf[32];
      auto res = std::to_chars(buf, buf + sizeof buf, value.get<uint64_t>());
      out.append(buf, res.ptr);
      return true;
    }
    case Json::value_t::number_float: {
      double d = value.get<double>();
      if (!std::isfinite(d)) return false;
      appendNumber(out, d);
      return true;
    }
    case Json::value_t::string:
      appendJsonString(out, value.get_ref<const std::string&>());
      return true;
    case Json::value_t::array: {
      out += '[';
      bool first = true;
      for (const Json& item : value) {
        if (!first) out += ',';
        first = false;
        if (!appendValue(out, item)) return false;
      }
      out += ']';
      return true;
    }
    case Json::value_t::object: {
      out += '{';
      bool first = true;
      for (auto it = value.begin(); it != value.end(); ++it) {
        if (!first) out += ',';
        first = false;
        appendJsonString(out, it.key());
        out += ':';
        if (!appendValue(out, it.value())) return false;
      }
      out += '}';
      return true;
    }
    case Json::value_t::binary:
    case Json::value_t::discarded:
      return false;
  }
  return false;
}

}  // namespace

void appendJsonString(std::string& out, std::string_view text) {
  out += '"';
  if (isValidUtf8(text)) {
    appendEscapedValidUtf8(out, text);
  } else {
    appendEscapedValidUtf8(out, replaceInvalidUtf8(text));
  }
  out += '"';
}

std::optional<std::string> serializeJson(const Json& value) {
  std::string out;
  if (!appendValue(out, value)) return std::nullopt;
  return out;
}

}  // namespace quelt
