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

// Writes the escape of a byte that needs one (kEscapeExtra[c] != 0) and returns its end.
char* writeEscape(char* d, unsigned char c) {
  static const char kHex[] = "0123456789abcdef";
  *d++ = '\\';
  switch (c) {
    case '"':
    case '\\':
    case '/':
      *d++ = static_cast<char>(c);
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
  return d;
}

// The length of the leading run of bytes that are written as they are and need no UTF-8
// check: ASCII other than control characters, '"', '\\' and '/'. Most ids, roles, titles and
// keys are that run whole.
size_t plainAsciiPrefix(std::string_view text) {
  size_t i = 0;
  while (i + 8 <= text.size()) {
    const uint64_t word = loadWord(text.data() + i);
    if ((word & kHighBits) != 0 || wordNeedsEscape(word)) break;
    i += 8;
  }
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80 || kEscapeExtra[c] != 0) break;
    ++i;
  }
  return i;
}

constexpr size_t kShortString = 64;

// A short ASCII string, quoted and escaped, in one pass through a buffer on the stack: ids hold
// a "/" for every level, so they would otherwise take the long way. False, with out untouched,
// at the first byte that is not ASCII.
bool appendShortAscii(std::string& out, std::string_view text) {
  char buffer[2 + kShortString * 6];
  char* d = buffer;
  *d++ = '"';
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x80) return false;
    if (kEscapeExtra[c] == 0) {
      *d++ = byte;
      continue;
    }
    d = writeEscape(d, c);
  }
  *d++ = '"';
  out.append(buffer, static_cast<size_t>(d - buffer));
  return true;
}

void appendAround(std::string& out, char before, std::string_view text, std::string_view after) {
  out += before;
  out.append(text);
  out.append(after);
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
    d = writeEscape(d, c);
    at = static_cast<size_t>(d - out.data());
  }
  std::memcpy(out.data() + at, text.data() + run, text.size() - run);
  out.resize(at + text.size() - run);
}

template <class Integer>
void appendInteger(std::string& out, Integer value) {
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, res.ptr);
}

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// One Base64 digit, with the backslash that escapes "/" (digit 63) written unconditionally
// and kept only for that digit: no branch in the inner loop.
inline char* putDigit(char* d, uint32_t digit) {
  d[0] = '\\';
  const size_t escaped = digit == 63;
  d[escaped] = kBase64Alphabet[digit];
  return d + 1 + escaped;
}

}  // namespace

void JsonWriter::separate() {
  if (needsComma_) out_ += ',';
  needsComma_ = true;
}

void JsonWriter::beginObject() {
  separate();
  out_ += '{';
  needsComma_ = false;
}

void JsonWriter::endObject() {
  out_ += '}';
  needsComma_ = true;
}

void JsonWriter::beginArray() {
  separate();
  out_ += '[';
  needsComma_ = false;
}

void JsonWriter::endArray() {
  out_ += ']';
  needsComma_ = true;
}

void JsonWriter::key(KeyName name) {
  out_.append(name.wire(needsComma_));
  needsComma_ = false;
}

void JsonWriter::dynamicKey(std::string_view name) {
  if (needsComma_) out_ += ',';
  needsComma_ = false;
  appendJsonString(out_, name);
  out_ += ':';
}

void JsonWriter::string(std::string_view text) {
  separate();
  appendJsonString(out_, text);
}

void JsonWriter::boolean(bool value) {
  separate();
  out_ += value ? "true" : "false";
}

void JsonWriter::integer(int64_t value) {
  separate();
  appendInteger(out_, value);
}

void JsonWriter::unsignedInteger(uint64_t value) {
  separate();
  appendInteger(out_, value);
}

void JsonWriter::number(double value) {
  if (!std::isfinite(value)) {
    ok_ = false;
    return;
  }
  separate();
  // Whole numbers are written without a fraction, as integers are.
  if (value == std::trunc(value) && std::fabs(value) < 1e15) {
    if (value == 0) value = 0;  // no "-0"
    appendInteger(out_, static_cast<int64_t>(value));
    return;
  }
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  out_.append(buf, res.ptr);
}

void JsonWriter::base64(const uint8_t* bytes, size_t size) {
  separate();
  // A capture runs to megabytes, so it is encoded in place rather than copied from a string.
  // Room is made for the plain text and an escaped "/" in every 32 digits (random bytes give
  // one in 64), and made again, block by block, for the rare text that holds more.
  constexpr size_t kBlockBytes = 3 * 1024;
  constexpr size_t kBlockRoom = kBlockBytes / 3 * 8;  // every digit escaped
  const size_t digits = (size + 2) / 3 * 4;
  size_t at = out_.size();
  out_.resize(at + 2 + digits + digits / 32 + 16);
  out_[at++] = '"';
  size_t i = 0;
  while (size - i >= 3) {
    if (out_.size() - at < kBlockRoom) out_.resize(std::max(at + kBlockRoom, out_.size() * 3 / 2));
    char* const start = out_.data() + at;
    char* d = start;
    const size_t end = i + std::min(kBlockBytes, (size - i) / 3 * 3);
    for (; i < end; i += 3) {
      const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
      d = putDigit(d, v >> 18);
      d = putDigit(d, (v >> 12) & 0x3F);
      d = putDigit(d, (v >> 6) & 0x3F);
      d = putDigit(d, v & 0x3F);
    }
    at += static_cast<size_t>(d - start);
  }
  if (out_.size() - at < 16) out_.resize(at + 16);
  char* d = out_.data() + at;
  if (const size_t rest = size - i; rest > 0) {
    const uint32_t v = (uint32_t{bytes[i]} << 16) | (rest == 2 ? uint32_t{bytes[i + 1]} << 8 : 0);
    d = putDigit(d, v >> 18);
    d = putDigit(d, (v >> 12) & 0x3F);
    if (rest == 2) {
      d = putDigit(d, (v >> 6) & 0x3F);
    } else {
      *d++ = '=';
    }
    *d++ = '=';
  }
  *d++ = '"';
  out_.resize(static_cast<size_t>(d - out_.data()));
}

void JsonWriter::raw(std::string_view json) {
  separate();
  out_.append(json);
}

void JsonWriter::value(const Json& document) {
  switch (document.type()) {
    case Json::value_t::null:
      separate();
      out_ += "null";
      return;
    case Json::value_t::boolean:
      boolean(document.get<bool>());
      return;
    case Json::value_t::number_integer:
      integer(document.get<int64_t>());
      return;
    case Json::value_t::number_unsigned:
      unsignedInteger(document.get<uint64_t>());
      return;
    case Json::value_t::number_float:
      number(document.get<double>());
      return;
    case Json::value_t::string:
      string(document.get_ref<const std::string&>());
      return;
    case Json::value_t::array:
      beginArray();
      for (const Json& item : document) value(item);
      endArray();
      return;
    case Json::value_t::object:
      beginObject();
      for (auto it = document.begin(); it != document.end(); ++it) {
        dynamicKey(it.key());
        value(it.value());
      }
      endObject();
      return;
    case Json::value_t::binary:
    case Json::value_t::discarded:
      ok_ = false;
      return;
  }
  ok_ = false;
}

void appendJsonString(std::string& out, std::string_view text) {
  if (text.size() <= kShortString && appendShortAscii(out, text)) return;
  if (plainAsciiPrefix(text) == text.size()) {
    appendAround(out, '"', text, "\"");
    return;
  }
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
  JsonWriter writer(out);
  writer.value(value);
  if (!writer.ok()) return std::nullopt;
  return out;
}

}  // namespace quelt
