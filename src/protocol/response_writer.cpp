#include "protocol/response_writer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "protocol/utf8.h"

namespace quelt {
namespace {

// The bytes an escape adds to each byte: 1 for the two-character escapes, 5 for \u00XX, 0 for
// a byte written as it is. Escaping is tuned because capture data makes strings of megabytes.
constexpr std::array<uint8_t, 256> kEscapeExtra = [] {
  std::array<uint8_t, 256> extra{};
  for (int c = 0; c < 0x20; ++c) extra[c] = 5;
  for (unsigned char c : {'"', '\\', '/', '\n', '\r', '\t', '\b', '\f'}) extra[c] = 1;
  return extra;
}();

constexpr uint64_t kEachByte = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

uint64_t loadWord(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// Eight bytes at a time: most strings, and all Base64, are ASCII and need no validation.
bool isAscii(std::string_view text) {
  size_t i = 0;
  uint64_t bits = 0;
  for (; i + 8 <= text.size(); i += 8) bits |= loadWord(text.data() + i);
  for (; i < text.size(); ++i) bits |= static_cast<unsigned char>(text[i]);
  return (bits & kHighBits) == 0;
}

// True when some byte of the word needs an escape (exact, no false alarms): below 0x20, or
// one of '"', '\\', '/'.
bool wordNeedsEscape(uint64_t word) {
  const auto hasZeroByte = [](uint64_t v) { return ((v - kEachByte) & ~v & kHighBits) != 0; };
  const bool control = ((word - kEachByte * 0x20) & ~word & kHighBits) != 0;
  return control || hasZeroByte(word ^ (kEachByte * '"')) ||
         hasZeroByte(word ^ (kEachByte * '\\')) || hasZeroByte(word ^ (kEachByte * '/'));
}

// The position of the first byte at or after from that needs an escape, or text.size().
size_t nextEscape(std::string_view text, size_t from) {
  while (from + 8 <= text.size() && !wordNeedsEscape(loadWord(text.data() + from))) from += 8;
  while (from < text.size() && kEscapeExtra[static_cast<unsigned char>(text[from])] == 0) ++from;
  return from;
}

// Copies the runs between escapes whole, into room made in advance for the text and an
// escape in every eight bytes, and made again only for a text that holds more.
void appendEscapedValidUtf8(std::string& out, std::string_view text) {
  static const char kHex[] = "0123456789abcdef";
  size_t i = nextEscape(text, 0);
  if (i == text.size()) {
    out.append(text);
    return;
  }
  size_t at = out.size();
  out.resize(at + text.size() + text.size() / 8 + 8);
  size_t run = 0;
  for (; i < text.size(); i = nextEscape(text, i + 1)) {
    // Room for the rest of the text and this escape.
    const size_t needed = at + (text.size() - run) + 6;
    if (needed > out.size()) out.resize(std::max(needed, out.size() + out.size() / 2));
    char* d = out.data() + at;
    std::memcpy(d, text.data() + run, i - run);
    d += i - run;
    run = i + 1;
    const auto c = static_cast<unsigned char>(text[i]);
    *d++ = '\\';
    switch (c) {
      case '"':
        *d++ = '"';
        break;
      case '\\':
        *d++ = '\\';
        break;
      case '/':
        *d++ = '/';
        break;
      case '\n':
        *d++ = 'n';
        break;
      case '\r':
        *d++ = 'r';
        break;
      case '\t':
        *d++ = 't';
        break;
      case '\b':
        *d++ = 'b';
        break;
      case '\f':
        *d++ = 'f';
        break;
      default:
        *d++ = 'u';
        *d++ = '0';
        *d++ = '0';
        *d++ = kHex[c >> 4];
        *d++ = kHex[c & 0xF];
    }
    at = static_cast<size_t>(d - out.data());
  }
  std::memcpy(out.data() + at, text.data() + run, text.size() - run);
  out.resize(at + text.size() - run);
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
  if (isAscii(text) || isValidUtf8(text)) {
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
