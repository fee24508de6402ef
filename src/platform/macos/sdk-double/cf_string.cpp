// CFString: UTF-16 storage, UTF-8 in and out.
#include <cstring>

#include "platform/macos/sdk-double/cf_types.h"

namespace quelt::framework_double {

std::optional<std::u16string> utf16FromUtf8(std::string_view utf8) {
  std::u16string units;
  units.reserve(utf8.size());
  size_t i = 0;
  while (i < utf8.size()) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    size_t extra = 0;
    char32_t code = 0;
    char32_t least = 0;
    if (lead < 0x80) {
      code = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1, code = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2, code = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3, code = lead & 0x07, least = 0x10000;
    } else {
      return std::nullopt;  // a continuation byte, an overlong lead, or past U+10FFFF
    }
    if (utf8.size() - i <= extra) return std::nullopt;
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(utf8[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code = (code << 6) | (next & 0x3F);
    }
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
      return std::nullopt;  // overlong, too large, or a surrogate written as UTF-8
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
      units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
    } else {
      units.push_back(static_cast<char16_t>(code));
    }
    i += extra + 1;
  }
  return units;
}

std::optional<std::string> utf8FromUtf16(std::u16string_view units) {
  std::string text;
  text.reserve(units.size());
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t code = units[i];
    if (code >= 0xD800 && code <= 0xDBFF) {
      if (i + 1 >= units.size() || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF) {
        return std::nullopt;
      }
      code = 0x10000 + ((code - 0xD800) << 10) + (units[++i] - 0xDC00);
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      return std::nullopt;
    }
    if (code < 0x80) {
      text.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      text.push_back(static_cast<char>(0xC0 | (code >> 6)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      text.push_back(static_cast<char>(0xE0 | (code >> 12)));
      text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      text.push_back(static_cast<char>(0xF0 | (code >> 18)));
      text.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      text.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  return text;
}

CFStringRef makeString(std::string_view utf8) {
  std::optional<std::u16string> units = utf16FromUtf8(utf8);
  if (!units) failUsage("makeString", "text that is not UTF-8");
  return static_cast<CFStringRef>(adopt(new StringObject(std::move(*units))));
}

CFStringRef makeStringEscaping(std::string_view bytes) {
  std::u16string units;
  size_t i = 0;
  while (i < bytes.size()) {
    // The longest valid prefix converts as it is; a byte that starts no valid sequence
    // becomes a lone low surrogate of its own (U+DC80 + byte).
    size_t end = i + 1;
    std::optional<std::u16string> piece;
    for (size_t width = 1; width <= 4 && i + width <= bytes.size(); ++width) {
      if ((piece = utf16FromUtf8(bytes.substr(i, width)))) {
        end = i + width;
        break;
      }
    }
    if (piece) {
      units += *piece;
    } else {
      units.push_back(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[i])));
    }
    i = end;
  }
  return static_cast<CFStringRef>(adopt(new StringObject(std::move(units))));
}

CFStringRef constantString(std::string_view utf8) {
  return static_cast<CFStringRef>(immortal(new StringObject(*utf16FromUtf8(utf8))));
}

std::optional<std::string> utf8Of(CFStringRef string) {
  return utf8FromUtf16(liveAs<StringObject>(string, kStringType, "utf8Of").units);
}

namespace {

CStringLending& lending() {
  static CStringLending chosen = CStringLending::alternate;
  return chosen;
}

}  // namespace

void setCStringLending(CStringLending chosen) { lending() = chosen; }
CStringLending cStringLending() { return lending(); }

}  // namespace quelt::framework_double

using namespace quelt::framework_double;

extern "C" {

CFTypeID CFStringGetTypeID(void) { return kStringType; }

// Only UTF-8 is modelled, the one encoding the backend names. With isExternalRepresentation
// a leading byte-order mark would be taken off (documented); invalid UTF-8 gives NULL.
CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex numBytes,
                                    CFStringEncoding encoding, Boolean isExternalRepresentation) {
  if (encoding != kCFStringEncodingUTF8) return nullptr;  // guess: other encodings not modelled
  if (numBytes < 0 || (bytes == nullptr && numBytes > 0)) {
    failUsage("CFStringCreateWithBytes", "a negative length or NULL bytes");
  }
  std::string_view text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(numBytes));
  if (isExternalRepresentation && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::optional<std::u16string> units = utf16FromUtf8(text);
  if (!units) return nullptr;
  return static_cast<CFStringRef>(adopt(new StringObject(std::move(*units))));
}

CFIndex CFStringGetLength(CFStringRef theString) {
  return static_cast<CFIndex>(
      liveAs<StringObject>(theString, kStringType, "CFStringGetLength").units.size());
}

// Documented to return NULL whenever the string cannot lend its bytes cheaply, which callers
// must expect at any time. Guess at when: the double lends only text that is all ASCII
// (U+0000 included, so a caller that stops at the first zero byte shows it), and of that, as
// setCStringLending says (by default on every other call, so both of a caller's paths run).
const char* CFStringGetCStringPtr(CFStringRef theString, CFStringEncoding encoding) {
  auto& string = liveAs<StringObject>(theString, kStringType, "CFStringGetCStringPtr");
  static uint64_t calls = 0;
  const bool lend = cStringLending() == CStringLending::always ||
                    (cStringLending() == CStringLending::alternate && calls++ % 2 == 0);
  if (encoding != kCFStringEncodingUTF8 || !lend) return nullptr;
  std::string bytes;
  for (char16_t unit : string.units) {
    if (unit >= 0x80) return nullptr;
    bytes.push_back(static_cast<char>(unit));
  }
  string.cString = std::move(bytes);
  return string.cString.c_str();
}

// Guess at the bound: three bytes per UTF-16 unit, enough for any UTF-8 form of the text.
CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
  if (encoding != kCFStringEncodingUTF8 || length < 0) return kCFNotFound;
  if (length > (static_cast<CFIndex>(1) << 60)) return kCFNotFound;
  return length * 3;
}

// The whole string and a terminating zero byte, or false (nothing written) when the buffer is
// too small or the text has an unpaired surrogate, which UTF-8 cannot express.
Boolean CFStringGetCString(CFStringRef theString, char* buffer, CFIndex bufferSize,
                           CFStringEncoding encoding) {
  auto& string = liveAs<StringObject>(theString, kStringType, "CFStringGetCString");
  if (encoding != kCFStringEncodingUTF8 || buffer == nullptr || bufferSize <= 0) return false;
  std::optional<std::string> text = utf8FromUtf16(string.units);
  if (!text || static_cast<CFIndex>(text->size()) + 1 > bufferSize) return false;
  std::memcpy(buffer, text->data(), text->size());
  buffer[text->size()] = '\0';
  return true;
}

// Converts the range's units until the buffer is full or a unit cannot be converted (an
// unpaired surrogate when lossByte is 0; the loss byte in its place otherwise); returns the
// units converted and the bytes used. A NULL buffer only measures.
CFIndex CFStringGetBytes(CFStringRef theString, CFRange range, CFStringEncoding encoding,
                         UInt8 lossByte, Boolean isExternalRepresentation, UInt8* buffer,
                         CFIndex maxBufLen, CFIndex* usedBufLen) {
  auto& string = liveAs<StringObject>(theString, kStringType, "CFStringGetBytes");
  if (range.location < 0 || range.length < 0 ||
      static_cast<size_t>(range.location + range.length) > string.units.size()) {
    failUsage("CFStringGetBytes", "a range outside the string");
  }
  CFIndex used = 0;
  CFIndex converted = 0;
  if (encoding == kCFStringEncodingUTF8 && !isExternalRepresentation) {
    const std::u16string_view units =
        std::u16string_view(string.units)
            .substr(static_cast<size_t>(range.location), static_cast<size_t>(range.length));
    size_t i = 0;
    while (i < units.size()) {
      // One character: a unit, or a surrogate pair.
      size_t width = 1;
      if (units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size() &&
          units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        width = 2;
      }
      std::optional<std::string> bytes = utf8FromUtf16(units.substr(i, width));
      if (!bytes) {
        if (lossByte == 0) break;
        bytes = std::string(1, static_cast<char>(lossByte));
      }
      if (buffer != nullptr && used + static_cast<CFIndex>(bytes->size()) > maxBufLen) break;
      if (buffer != nullptr) std::memcpy(buffer + used, bytes->data(), bytes->size());
      used += static_cast<CFIndex>(bytes->size());
      converted += static_cast<CFIndex>(width);
      i += width;
    }
  }
  if (usedBufLen != nullptr) *usedBufLen = used;
  return converted;
}

}  // extern "C"
