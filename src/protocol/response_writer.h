// Writes response text. Written by hand because the wire form is fixed: compact, "/" escaped
// as "\/", control characters escaped, everything else outside ASCII as raw UTF-8, whole
// numbers without a fraction, and a refusal (not a silent null) for numbers that are not
// finite. JsonWriter streams values straight into the text; serializeJson writes a JSON
// document with it.
#pragma once

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/json.h"
#include "protocol/utf8.h"

namespace quelt {

// The name of a key written in the code, as a template argument: checked when the program is
// compiled to be ASCII that needs no escaping, and kept as its text on the wire (,"name":), so
// that writing it is one copy of a known size.
template <size_t N>
struct KeyName {
  consteval KeyName(const char (&name)[N]) {  // NOLINT: implicit, so that key<"id">() reads well
    wire[0] = ',';
    wire[1] = '"';
    for (size_t i = 0; i + 1 < N; ++i) {
      const char c = name[i];
      // Not a constant expression, so a name that would need escaping fails to compile.
      if (c < 0x20 || c == '"' || c == '\\' || c == '/' || static_cast<unsigned char>(c) >= 0x80) {
        throw "a key name written as it is must need no escaping";
      }
      wire[2 + i] = c;
    }
    wire[N + 1] = '"';
    wire[N + 2] = ':';
  }
  char wire[N + 3] = {};  // no terminating zero
};

namespace json_text {

constexpr uint64_t kEachByte = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

inline uint64_t loadWord(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
}

// True when some byte of the word is not plain printable ASCII: below 0x20 or 0x80 and up.
inline uint64_t wordHasControlOrHigh(uint64_t word) {
  return (((word - kEachByte * 0x20) & ~word) | word) & kHighBits;
}

// True when some byte of the word is '"', '\\' or '/' (or, falsely, one after such a byte).
inline uint64_t wordHasEscapedPrintable(uint64_t word) {
  const auto zeroByte = [](uint64_t v) { return (v - kEachByte) & ~v & kHighBits; };
  return zeroByte(word ^ (kEachByte * '"')) | zeroByte(word ^ (kEachByte * '\\')) |
         zeroByte(word ^ (kEachByte * '/'));
}

// 1 for the bytes the short path writes after a backslash: '"', '\\' and '/'.
inline constexpr std::array<uint8_t, 256> kTakesBackslash = [] {
  std::array<uint8_t, 256> table{};
  table['"'] = table['\\'] = table['/'] = 1;
  return table;
}();

// The longest string written by the short path; longer ones are escaped on their own.
constexpr size_t kShortString = 64;
// The room the short path needs: quotes, a two-byte escape for every byte, and the padding of
// the last word.
constexpr size_t kShortStringRoom = 2 + 2 * kShortString + 8;

// A string of at most kShortString bytes of well-formed UTF-8 without control characters,
// quoted, with '"', '\\' and '/' escaped; nullptr (nothing to take) for any other. One pass,
// eight bytes at a time, the last few padded with spaces to a word: a word holding a byte to
// escape goes byte by byte, branch-free (the backslash is always written and kept only where
// it belongs), and bytes outside ASCII are checked as UTF-8 once at the end.
inline char* putShortString(char* d, std::string_view text) {
  const char* p = text.data();
  const size_t full = text.size() & ~size_t{7};
  const size_t rest = text.size() - full;
  const auto putBytes = [&d](const char* bytes, size_t count) {
    for (size_t k = 0; k < count; ++k) {
      const char c = bytes[k];
      const size_t escaped = kTakesBackslash[static_cast<unsigned char>(c)];
      d[0] = '\\';
      d[escaped] = c;
      d += 1 + escaped;
    }
  };
  uint64_t controlOrHigh = 0;
  *d++ = '"';
  for (size_t i = 0; i < full; i += 8) {
    const uint64_t word = loadWord(p + i);
    controlOrHigh |= wordHasControlOrHigh(word);
    if (wordHasEscapedPrintable(word)) {
      putBytes(p + i, 8);
    } else {
      std::memcpy(d, &word, 8);
      d += 8;
    }
  }
  uint64_t last = kEachByte * ' ';
  std::memcpy(&last, p + full, rest);
  controlOrHigh |= wordHasControlOrHigh(last);
  if (wordHasEscapedPrintable(last)) {
    putBytes(p + full, rest);
  } else {
    std::memcpy(d, &last, 8);  // the padding is room, written over next
    d += rest;
  }
  *d++ = '"';
  if (controlOrHigh != 0) {
    // Rare enough to settle byte by byte.
    for (const char c : text) {
      if (static_cast<unsigned char>(c) < 0x20) return nullptr;
    }
    if (!isValidUtf8(text)) return nullptr;
  }
  return d;
}

// Room for any number: the shortest form of a double is at most 24 characters.
constexpr size_t kNumberRoom = 32;

char* putDouble(char* d, double value);

// Two decimal digits of a number below 100.
inline char* putDigitPair(char* d, uint32_t pair) {
  d[0] = static_cast<char>('0' + pair / 10);
  d[1] = static_cast<char>('0' + pair % 10);
  return d + 2;
}

// Whole numbers below 1e15 are written as integers, without a fraction and never as "-0"; the
// caller has made sure the value is finite. Any other number has the shortest form that reads
// back as the same double, as std::to_chars writes it.
inline char* putFiniteNumber(char* d, double value) {
  if (value > -1e15 && value < 1e15) {
    const auto whole = static_cast<int64_t>(value);
    if (static_cast<double>(whole) == value) {
      if (whole >= 0 && whole < 10000) {
        // Coordinates and sizes are mostly short and positive.
        const auto n = static_cast<uint32_t>(whole);
        if (n < 10) {
          *d = static_cast<char>('0' + n);
          return d + 1;
        }
        const uint32_t high = n / 100;
        const uint32_t low = n % 100;
        if (high == 0) return putDigitPair(d, low);
        if (high < 10) {
          *d = static_cast<char>('0' + high);
          return putDigitPair(d + 1, low);
        }
        return putDigitPair(putDigitPair(d, high), low);
      }
      return std::to_chars(d, d + kNumberRoom, whole).ptr;
    }
    // Half points and the like: one decimal that reads back as the value is its shortest
    // form, and below 1e14 no other one-decimal number reads back as the same double.
    if (value > -1e14 && value < 1e14) {
      const double tenths = value * 10;
      const auto rounded = static_cast<int64_t>(tenths);
      if (static_cast<double>(rounded) == tenths && static_cast<double>(rounded) / 10 == value) {
        const uint64_t magnitude = rounded < 0 ? uint64_t{0} - static_cast<uint64_t>(rounded)
                                               : static_cast<uint64_t>(rounded);
        if (rounded < 0) *d++ = '-';
        d = std::to_chars(d, d + kNumberRoom, magnitude / 10).ptr;
        *d++ = '.';
        *d++ = static_cast<char>('0' + magnitude % 10);
        return d;
      }
    }
  }
  return putDouble(d, value);
}

template <size_t N>
inline char* putLiteral(char* d, const char (&text)[N]) {
  std::memcpy(d, text, N - 1);
  return d + N - 1;
}

}  // namespace json_text

// Appends one JSON value to a string, token by token: objects and arrays are opened and
// closed, and the commas between members and items are put in by the writer. The writer
// writes into room it makes ahead in the string, so the string holds exactly the text only
// after finish() or once the writer is gone. Keys are written in the order given; callers
// that must match a document's form give them in byte order, as a document lists them.
//
// Records of a fixed shape can also be written by hand: room() gives a position with room for
// a number of bytes, the json_text functions write at it, and advance() takes what they wrote.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) { setRoom(out.size()); }
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;
  ~JsonWriter();

  // A writer over the whole of buffer from its start, whose text is text(): the buffer keeps
  // its size as room afterwards, so that a buffer used for one response after another makes
  // room only while responses grow.
  struct Overwrite {};
  JsonWriter(std::string& buffer, Overwrite);
  std::string_view text() const { return {out_.data(), static_cast<size_t>(at_ - out_.data())}; }

  // Cuts the string to the text written so far; writing may go on after it.
  void finish();

  void beginObject() { open('{'); }
  void endObject() { close('}'); }
  void beginArray() { open('['); }
  void endArray() { close(']'); }
  template <KeyName name>
  void key() {
    constexpr size_t size = sizeof(name.wire);
    char* const d = room(size);
    // Two copies of known sizes: one of a varying size would not be inlined.
    if (needsComma_) {
      std::memcpy(d, name.wire, size);
      at_ = d + size;
    } else {
      std::memcpy(d, name.wire + 1, size - 1);
      at_ = d + size - 1;
    }
    needsComma_ = false;
  }
  // A key whose text is known only at run time (a document's), escaped as strings are.
  void dynamicKey(std::string_view name);

  // Strings that are not well-formed UTF-8 are written with U+FFFD in place of the bad bytes.
  void string(std::string_view text) {
    if (text.size() <= json_text::kShortString) {
      char* const d = room(1 + json_text::kShortStringRoom);
      *d = ',';
      if (char* end = json_text::putShortString(d + needsComma_, text)) {
        at_ = end;
        needsComma_ = true;
        return;
      }
    }
    separate();
    putLongString(text);
  }
  void boolean(bool value) {
    char* d = room(6);
    *d = ',';
    d += needsComma_;
    at_ = value ? json_text::putLiteral(d, "true") : json_text::putLiteral(d, "false");
    needsComma_ = true;
  }
  void integer(int64_t value);
  void unsignedInteger(uint64_t value);
  // A number that is not finite is not written and leaves the writer failed.
  void number(double value) {
    if (!std::isfinite(value)) {
      ok_ = false;
      return;
    }
    char* d = room(1 + json_text::kNumberRoom);
    *d = ',';
    at_ = json_text::putFiniteNumber(d + needsComma_, value);
    needsComma_ = true;
  }
  // The bytes as a string of standard Base64, encoded straight into the text.
  void base64(const uint8_t* bytes, size_t size);
  // A value already written as JSON text by this writer's rules, copied as it is.
  void raw(std::string_view json);
  // A document value; binary and discarded values leave the writer failed.
  void value(const Json& document);

  // Room for bytes more at the write position, with the comma a value written there needs
  // already put in; the pointer holds until the next call. advance() takes the text written up
  // to end, as a complete value when it is one, else as the start of an object or array.
  char* roomForValue(size_t bytes) {
    char* const d = room(bytes + 1);
    *d = ',';
    return d + needsComma_;
  }
  void advance(char* end, bool completeValue) {
    at_ = end;
    needsComma_ = completeValue;
  }
  // Room for bytes more at the write position, for text that continues what is written (no
  // comma is put in); the pointer holds until the next call.
  char* room(size_t bytes) {
    if (static_cast<size_t>(end_ - at_) < bytes) grow(bytes);
    return at_;
  }
  // Marks the text as not to be sent, as a number that is not finite does.
  void fail() { ok_ = false; }

  // False once something could not be written: the text is then not to be sent.
  bool ok() const { return ok_; }

 private:
  void separate() {
    char* const d = room(1);
    *d = ',';
    at_ = d + needsComma_;
    needsComma_ = true;
  }
  void open(char bracket) {
    char* const d = room(2);
    *d = ',';
    d[needsComma_] = bracket;
    at_ = d + needsComma_ + 1;
    needsComma_ = false;
  }
  void close(char bracket) {
    *room(1) = bracket;
    ++at_;
    needsComma_ = true;
  }
  void grow(size_t bytes);
  void setRoom(size_t textSize);
  void put(std::string_view text);
  void putLongString(std::string_view text);
  template <class Integer>
  void putInteger(Integer value);

  std::string& out_;
  char* at_ = nullptr;   // the end of the text; out_ beyond it is room
  char* end_ = nullptr;  // the end of out_
  // No room beyond the text: finish() has nothing to cut, and leaves alone a string that was
  // moved away after it.
  bool trimmed_ = true;
  bool keepRoom_ = false;
  bool needsComma_ = false;
  bool ok_ = true;
};

// The compact JSON text of value, or nothing when it holds a non-finite number.
std::optional<std::string> serializeJson(const Json& value);

// Appends the escaped, quoted string to out.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace quelt
