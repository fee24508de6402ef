// Unicode text services the logic compares and counts with. Positions and lengths are in
// user-perceived characters (extended grapheme clusters).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quelt {

// Whole-string equality, letter case included, canonically equivalent strings equal.
bool canonicallyEqual(std::string_view a, std::string_view b);

// The number of extended grapheme clusters in text.
int64_t characterCount(std::string_view text);

struct TextMatch {
  int64_t location = 0;  // characters before the match
  int64_t length = 0;    // characters in the match
};

// The first occurrence of needle in haystack: case-sensitive, under canonical equivalence,
// matching whole characters. An empty needle is never found.
std::optional<TextMatch> findFirstCharacters(std::string_view haystack, std::string_view needle);

// Full default Unicode upper-casing, independent of locale.
std::string upperCased(std::string_view text);

// True when text is exactly one character and that character is upper-case.
bool isSingleUppercaseCharacter(std::string_view text);

// True when nothing is left of text once white space and line breaks (general category Z,
// U+0009 to U+000D, U+0085) are trimmed from both ends; the empty text is blank.
bool isBlank(std::string_view text);

}  // namespace quelt
