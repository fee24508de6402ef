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

using json_text::kEachByte;
using json_text::kHighBits;
using json_text::kShortString;
using json_text::loadWord;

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

// The first room a writer makes: the size of a small response.
constexpr size_t kFirstRoom = 4096;

// A short ASCII string, quoted and escaped, in one pass into room for every byte escaped
// (2 + 6 * size): ids hold a "/" for every level, so they would otherwise take the long way.
// The end of what was written, or nullptr at the first byte that is not ASCII.
char* writeShortAscii(char* d, std::string_view text) {
  *d++ = '"';
  size_t i = 0;
  // Eight plain bytes at a time, then byte by byte from the first word that needs a look.
  for (; i + 8 <= text.size(); i += 8) {
    const uint64_t word = loadWord(text.data() + i);
    if ((word & kHighBits) != 0 || wordNeedsEscape(word)) break;
    std::memcpy(d, &word, 8);
    d += 8;
  }
  for (const char byte : text.substr(i)) {
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x80) return nullptr;
    if (kEscapeExtra[c] == 0) {
      *d++ = byte;
      continue;
    }
    d = writeEscape(d, c);
  }
  *d++ = '"';
  return d;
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

char* json_text::putDouble(char* d, double value) {
  return std::to_chars(d, d + kNumberRoom, value).ptr;
}

JsonWriter::JsonWriter(std::string& buffer, Overwrite) : out_(buffer), keepRoom_(true) {
  setRoom(0);
}

JsonWriter::~JsonWriter() { finish(); }

void JsonWriter::setRoom(size_t textSize) {
  at_ = out_.data() + textSize;
  end_ = out_.data() + out_.size();
}

void JsonWriter::finish() {
  if (trimmed_ || keepRoom_) return;
  out_.resize(static_cast<size_t>(at_ - out_.data()));
  setRoom(out_.size());
  trimmed_ = true;
}

void JsonWriter::grow(size_t bytes) {
  const size_t size = static_cast<size_t>(at_ - out_.data());
  const size_t needed = size + bytes;
  // A buffer kept from an earlier response may have room beyond its size: take it all at once
  // rather than make more.
  out_.resize(needed <= out_.capacity() ? out_.capacity()
                                        : std::max({needed, out_.size() * 2, kFirstRoom}));
  setRoom(size);
  trimmed_ = false;
}

void JsonWriter::put(std::string_view text) {
  std::memcpy(room(text.size()), text.data(), text.size());
  at_ += text.size();
}

void JsonWriter::putLongString(std::string_view text) {
  // Escaped on its own first: cutting the string to append to it would give away the room
  // made ahead.
  std::string escaped;
  appendJsonString(escaped, text);
  put(escaped);
}

void JsonWriter::dynamicKey(std::string_view name) {
  if (needsComma_) put(",");
  needsComma_ = false;
  string(name);
  put(":");
  needsComma_ = false;
}

template <class Integer>
void JsonWriter::putInteger(Integer value) {
  char* const start = room(24);
  at_ = std::to_chars(start, start + 24, value).ptr;
}

void JsonWriter::integer(int64_t value) {
  separate();
  putInteger(value);
}

void JsonWriter::unsignedInteger(uint64_t value) {
  separate();
  putInteger(value);
}

void JsonWriter::base64(const uint8_t* bytes, size_t size) {
  separate();
  // A capture runs to megabytes, so it is encoded in place rather than copied from a string.
  // Room is made for the plain text and an escaped "/" in every 32 digits (random bytes give
  // one in 64), and made again, block by block, for the rare text that holds more.
  constexpr size_t kBlockBytes = 3 * 1024;
  constexpr size_t kBlockRoom = kBlockBytes / 3 * 8;  // every digit escaped
  const size_t digits = (size + 2) / 3 * 4;
  room(2 + digits + digits / 32 + 16);
  put("\"");
  size_t i = 0;
  while (size - i >= 3) {
    char* const start = room(kBlockRoom);
    char* d = start;
    const size_t end = i + std::min(kBlockBytes, (size - i) / 3 * 3);
    for (; i < end; i += 3) {
      const uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
      d = putDigit(d, v >> 18);
      d = putDigit(d, (v >> 12) & 0x3F);
      d = putDigit(d, (v >> 6) & 0x3F);
      d = putDigit(d, v & 0x3F);
    }
    at_ = d;
  }
  char* const start = room(16);
  char* d = start;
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
  at_ = d;
}

void JsonWriter::raw(std::string_view json) {
  separate();
  put(json);
}

void JsonWriter::value(const Json& document) {
  switch (document.type()) {
    case Json::value_t::null:
      separate();
      put("null");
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
  if (text.size() <= kShortString) {
    char buffer[2 + kShortString * 6];
    if (char* end = writeShortAscii(buffer, text)) {
      out.append(buffer, static_cast<size_t>(end - buffer));
      return;
    }
  }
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
  writer.finish();
  if (!writer.ok()) return std::nullopt;
  return out;
}

}  // namespace quelt
