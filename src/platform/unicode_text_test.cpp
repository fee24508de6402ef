// The text search gives the answers of the plain search it replaces: the first occurrence of
// whole characters, under canonical equivalence.
#include "platform/unicode_text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

namespace quelt {
namespace {

icu::UnicodeString nfdOf(const icu::UnicodeString& text) {
  UErrorCode status = U_ZERO_ERROR;
  return icu::Normalizer2::getNFDInstance(status)->normalize(text, status);
}

// Every start, every run of whole characters from it: slow and plainly right.
std::optional<TextMatch> plainSearch(std::string_view haystack, std::string_view needle) {
  if (needle.empty()) return std::nullopt;
  const icu::UnicodeString hay = icu::UnicodeString::fromUTF8(haystack);
  const icu::UnicodeString wanted = nfdOf(icu::UnicodeString::fromUTF8(needle));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  it->setText(hay);
  std::vector<int32_t> bounds;
  for (int32_t b = it->first(); b != icu::BreakIterator::DONE; b = it->next()) bounds.push_back(b);
  for (size_t start = 0; start + 1 < bounds.size(); ++start) {
    for (size_t end = start + 1; end < bounds.size(); ++end) {
      icu::UnicodeString stretch(hay, bounds[start], bounds[end] - bounds[start]);
      if (nfdOf(stretch) == wanted) {
        return TextMatch{static_cast<int64_t>(start), static_cast<int64_t>(end - start)};
      }
    }
  }
  return std::nullopt;
}

std::string show(const std::optional<TextMatch>& match) {
  return match ? std::to_string(match->location) + "+" + std::to_string(match->length) : "none";
}

TEST(UnicodeText, FindsTheFirstOccurrenceOfWholeCharacters) {
  struct Case {
    std::string haystack;
    std::string needle;
    std::string found;
  };
  const std::vector<Case> cases = {
      {"aaab", "aab", "1+3"},                                   // a restart inside a partial match
      {"abab abab", "abab", "0+4"},                             // first of several
      {"a\r\nb", "\n", "none"},                                 // LF inside the CR LF character
      {"a\r\nb", "\r\n", "1+1"},                                // CR LF is one character
      {"x\r\n\r\n", "\n\r", "none"},                            // not on a boundary at either end
      {"cafe\u0301 caf\u00e9", "caf\u00e9", "0+4"},             // either spelling matches
      {"cafe\u0301 cafe", "cafe", "5+4"},                       // not a part of "e" + accent
      {"q\u0307\u0323 q\u0323\u0307", "q\u0323\u0307", "0+1"},  // canonical order of marks
      {"\U0001F469\u200D\U0001F4BB \U0001F469", "\U0001F469", "2+1"},  // a whole emoji only
  };
  for (const Case& c : cases) {
    EXPECT_EQ(show(findFirstCharacters(c.haystack, c.needle)), c.found) << c.needle;
    EXPECT_EQ(show(plainSearch(c.haystack, c.needle)), c.found) << c.needle;
  }
}

TEST(UnicodeText, AgreesWithThePlainSearchOnRandomTexts) {
  const std::vector<std::string> pieces = {"a",  "b",      "e",      "\u00e9",     "\u0301", "\r",
                                           "\n", "\u0323", "\u0307", "\U0001F600", "\u200D"};
  std::mt19937 random(7);
  auto text = [&](size_t length) {
    std::string out;
    for (size_t i = 0; i < length; ++i) out += pieces[random() % pieces.size()];
    return out;
  };
  for (int round = 0; round < 400; ++round) {
    const std::string haystack = text(random() % 12);
    std::string needle = text(1 + random() % 3);
    if (round % 2 == 0 && !haystack.empty()) {
      // Often a stretch of the haystack itself, cut at any code point.
      const icu::UnicodeString hay = icu::UnicodeString::fromUTF8(haystack);
      const int32_t from = static_cast<int32_t>(random() % hay.length());
      const int32_t length = 1 + static_cast<int32_t>(random() % (hay.length() - from));
      needle.clear();
      icu::UnicodeString(hay, from, length).toUTF8String(needle);
    }
    EXPECT_EQ(show(findFirstCharacters(haystack, needle)), show(plainSearch(haystack, needle)))
        << "haystack " << haystack << " needle " << needle;
  }
}

}  // namespace
}  // namespace quelt
