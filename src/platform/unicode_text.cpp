#include "platform/unicode_text.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace quelt {
namespace {

bool isAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

icu::UnicodeString nfd(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFDInstance(status);
  if (U_FAILURE(status)) return text;
  icu::UnicodeString out = normalizer->normalize(text, status);
  return U_FAILURE(status) ? text : out;
}

// Offsets (UTF-16) of every character boundary of text, 0 and the end included.
std::vector<int32_t> characterBoundaries(const icu::UnicodeString& text) {
  std::vector<int32_t> bounds;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) {
    for (int32_t i = 0; i <= text.length(); ++i) bounds.push_back(i);
    return bounds;
  }
  it->setText(text);
  for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) bounds.push_back(b);
  return bounds;
}

// Below U+00C0 nothing has a canonical decomposition, so such a character is its own.
bool alreadyDecomposed(const icu::UnicodeString& piece) {
  for (int32_t i = 0; i < piece.length(); ++i) {
    if (piece.charAt(i) >= 0xC0) return false;
  }
  return true;
}

// The first occurrence of needle in text that starts and ends on a boundary (boundary has
// one flag per position of text, its end included), as the characters before it and in it.
// Knuth-Morris-Pratt: time linear in both lengths, whatever the texts repeat.
template <class Unit>
std::optional<TextMatch> alignedMatch(const Unit* text, size_t textLength, const Unit* needle,
                                      size_t needleLength, const std::vector<bool>& boundary) {
  if (needleLength == 0 || needleLength > textLength) return std::nullopt;
  // border[i]: the length of the longest proper prefix of needle[0..i] that is also its suffix.
  std::vector<size_t> border(needleLength, 0);
  for (size_t i = 1, k = 0; i < needleLength; ++i) {
    while (k > 0 && needle[i] != needle[k]) k = border[k - 1];
    if (needle[i] == needle[k]) ++k;
    border[i] = k;
  }
  for (size_t i = 0, k = 0; i < textLength; ++i) {
    while (k > 0 && text[i] != needle[k]) k = border[k - 1];
    if (text[i] == needle[k]) ++k;
    if (k < needleLength) continue;
    const size_t start = i + 1 - needleLength;
    if (boundary[start] && boundary[i + 1]) {
      // Occurrences come in order of their start, so this is the first of whole characters.
      const auto before = std::count(boundary.begin(), boundary.begin() + start, true);
      const auto inside = std::count(boundary.begin() + start + 1, boundary.begin() + i + 2, true);
      return TextMatch{static_cast<int64_t>(before), static_cast<int64_t>(inside)};
    }
    k = border[k - 1];
  }
  return std::nullopt;
}

}  // namespace

bool canonicallyEqual(std::string_view a, std::string_view b) {
  if (a == b) return true;
  if (isAscii(a) && isAscii(b)) return false;
  return nfd(icu::UnicodeString::fromUTF8(a)) == nfd(icu::UnicodeString::fromUTF8(b));
}

int64_t characterCount(std::string_view text) {
  if (isAscii(text)) {
    // CR LF is the one ASCII pair that forms a single character.
    int64_t n = static_cast<int64_t>(text.size());
    for (size_t i = 1; i < text.size(); ++i) {
      if (text[i - 1] == '\r' && text[i] == '\n') --n;
    }
    return n;
  }
  return static_cast<int64_t>(characterBoundaries(icu::UnicodeString::fromUTF8(text)).size()) - 1;
}

std::optional<TextMatch> findFirstCharacters(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return std::nullopt;
  if (isAscii(haystack) && isAscii(needle)) {
    // ASCII is its own decomposition, and every byte is a character but the LF of a CR LF.
    std::vector<bool> boundary(haystack.size() + 1, true);
    for (size_t i = 1; i < haystack.size(); ++i) {
      if (haystack[i - 1] == '\r' && haystack[i] == '\n') boundary[i] = false;
    }
    return alignedMatch(haystack.data(), haystack.size(), needle.data(), needle.size(), boundary);
  }
  const icu::UnicodeString hay = icu::UnicodeString::fromUTF8(haystack);
  const icu::UnicodeString wanted = nfd(icu::UnicodeString::fromUTF8(needle));
  const std::vector<int32_t> bounds = characterBoundaries(hay);
  // Each character decomposed on its own; canonical reordering never crosses a character
  // boundary, so the concatenation is the decomposition of the whole, and a match of whole
  // characters is an occurrence of the decomposed needle that starts and ends on a boundary
  // of the pieces.
  icu::UnicodeString decomposed;
  std::vector<bool> boundary;
  boundary.reserve(static_cast<size_t>(hay.length()) + 1);
  for (size_t i = 0; i + 1 < bounds.size(); ++i) {
    const int32_t length = bounds[i + 1] - bounds[i];
    const icu::UnicodeString piece(false, hay.getBuffer() + bounds[i], length);  // no copy
    const int32_t before = decomposed.length();
    if (alreadyDecomposed(piece)) {
      decomposed.append(piece);
    } else {
      decomposed.append(nfd(piece));
    }
    const int32_t grown = decomposed.length() - before;
    if (grown == 0) continue;
    boundary.push_back(true);
    boundary.resize(boundary.size() + static_cast<size_t>(grown - 1), false);
  }
  boundary.push_back(true);
  return alignedMatch(decomposed.getBuffer(), static_cast<size_t>(decomposed.length()),
                      wanted.getBuffer(), static_cast<size_t>(wanted.length()), boundary);
}

std::string upperCased(std::string_view text) {
  if (isAscii(text)) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
  }
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

bool isSingleUppercaseCharacter(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
  if (characterBoundaries(u).size() != 2) return false;
  // The character's base code point decides.
  return u_isUUppercase(u.char32At(0));
}

bool isBlank(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;  // a malformed sequence is not white space
    if ((c >= 0x09 && c <= 0x0D) || c == 0x85) continue;
    const int8_t category = u_charType(c);
    if (category != U_SPACE_SEPARATOR && category != U_LINE_SEPARATOR &&
        category != U_PARAGRAPH_SEPARATOR) {
      return false;
    }
  }
  return true;
}

}  // namespace quelt
