// Writes response text. Written by hand because the wire form is fixed: compact, "/" escaped
// as "\/", control characters escaped, everything else outside ASCII as raw UTF-8, whole
// numbers without a fraction, and a refusal (not a silent null) for numbers that are not
// finite. JsonWriter streams values straight into the text; serializeJson writes a JSON
// document with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/json.h"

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

// Appends one JSON value to a string, token by token: objects and arrays are opened and
// closed, and the commas between members and items are put in by the writer. The writer
// writes into room it makes ahead in the string, so the string holds exactly the text only
// after finish() or once the writer is gone. Keys are written in the order given; callers
// that must match a document's form give them in byte order, as a document lists them.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out), at_(out.size()) {}
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;
  ~JsonWriter();

  // Cuts the string to the text written so far; writing may go on after it.
  void finish();

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  template <KeyName name>
  void key() {
    constexpr size_t size = sizeof(name.wire);
    char* const d = room(size);
    if (needsComma_) {
      std::memcpy(d, name.wire, size);
      at_ += size;
    } else {
      std::memcpy(d, name.wire + 1, size - 1);
      at_ += size - 1;
    }
    needsComma_ = false;
  }
  // A key whose text is known only at run time (a document's), escaped as strings are.
  void dynamicKey(std::string_view name);

  // Strings that are not well-formed UTF-8 are written with U+FFFD in place of the bad bytes.
  void string(std::string_view text);
  void boolean(bool value);
  void integer(int64_t value);
  void unsignedInteger(uint64_t value);
  // A number that is not finite is not written and leaves the writer failed.
  void number(double value);
  // The bytes as a string of standard Base64, encoded straight into the text.
  void base64(const uint8_t* bytes, size_t size);
  // A value already written as JSON text by this writer's rules, copied as it is.
  void raw(std::string_view json);
  // A document value; binary and discarded values leave the writer failed.
  void value(const Json& document);

  // False once something could not be written: the text is then not to be sent.
  bool ok() const { return ok_; }

 private:
  void separate();
  // Room for bytes more at the write position; the pointer holds until the next call.
  char* room(size_t bytes) {
    if (out_.size() - at_ < bytes) grow(bytes);
    return out_.data() + at_;
  }
  void grow(size_t bytes);
  void put(char c);
  void put(std::string_view text);
  void putString(std::string_view text);
  template <class Integer>
  void putInteger(Integer value);

  std::string& out_;
  size_t at_;  // the end of the text; out_ beyond it is room
  // No room beyond the text: finish() has nothing to cut, and leaves alone a string that was
  // moved away after it.
  bool trimmed_ = true;
  bool needsComma_ = false;
  bool ok_ = true;
};

// The compact JSON text of value, or nothing when it holds a non-finite number.
std::optional<std::string> serializeJson(const Json& value);

// Appends the escaped, quoted string to out.
void appendJsonString(std::string& out, std::string_view text);

}  // namespace quelt
