#include "platform/unicode_text.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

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
  const icu::UnicodeString hay = icu::UnicodeString::fromUTF8(haystack);
  const icu::UnicodeString wanted = nfd(icu::UnicodeString::fromUTF8(needle));
  const std::vector<int32_t> bounds = characterBoundaries(hay);
  const size_t characters = bounds.size() - 1;
  // Each character decomposed on its own; canonical reordering never crosses a character
  // boundary, so the concatenation is the decomposition of the stretch.
  std::vector<icu::UnicodeString> decomposed(characters);
  for (size_t i = 0; i < characters; ++i) {
    decomposed[i] = nfd(icu::UnicodeString(hay, bounds[i], bounds[i + 1] - bounds[i]));
  }
  for (size_t start = 0; start < characters; ++start) {
    if (decomposed[start].length() == 0 || decomposed[start].charAt(0) != wanted.charAt(0)) {
      continue;
    }
    int32_t matched = 0;
    for (size_t end = start; end < characters; ++end) {
      const icu::UnicodeString& piece = decomposed[end];
      if (matched + piece.length() > wanted.length()) break;
      if (wanted.compare(matched, piece.length(), piece) != 0) break;
      matched += piece.length();
      if (matched == wanted.length()) {
        return TextMatch{static_cast<int64_t>(start), static_cast<int64_t>(end - start + 1)};
      }
    }
  }
  return std::nullopt;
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
