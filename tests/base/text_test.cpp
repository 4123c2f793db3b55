/*
 * Checks the UTF-8 text helpers: trimming Unicode white space, validity, ASCII-only case folding,
 * replacing stray bytes with U+FFFD, and flattening text to one line.
 */
#include "base/text.h"

#include <gtest/gtest.h>

namespace vellomar {
namespace {

TEST(TrimUnicodeWhitespace, RemovesEveryWhiteSpaceKindButNotTheByteOrderMark) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // Both ends are trimmed, and a text of white space alone becomes empty, as the lone U+3000
  // shows. The byte-order mark and the zero-width space count as text.
  const Case cases[] = {
      {"", ""},
      {"  a b  ", "a b"},
      {"\t\n\v\f\r x \r\n", "x"},
      {"\u0085\u00A0x\u1680\u2000\u200A", "x"},
      {"\u2028\u2029\u202F\u205F\u3000x\u3000", "x"},
      {"\uFEFFx\uFEFF", "\uFEFFx\uFEFF"},
      {"\u200Bx", "\u200Bx"},  // zero-width space is not White_Space
      {" \xFF ", "\xFF"},      // a broken sequence stops the trim
      {"\u3000", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trim_unicode_whitespace(c.input), c.expected) << c.input;
  }
}

TEST(IsValidUtf8, AcceptsWellFormedTextOnly) {
  EXPECT_TRUE(is_valid_utf8(""));
  EXPECT_TRUE(is_valid_utf8("plain ascii"));
  EXPECT_TRUE(is_valid_utf8("Zoë — ● \U0001F600"));
  // The surrogate and cut-off cases come back under replace_invalid_utf8 below, where each of
  // their bytes becomes one U+FFFD.
  const char* invalid[] = {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                           "\xE2\x82", "\x80",         "a\xFFz"};
  for (const char* text : invalid)
    EXPECT_FALSE(is_valid_utf8(text)) << text;
}

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(equals_ignoring_ascii_case("FsrSharpness", "fsrsharpness"));
  // These two-byte letters lie outside ASCII, so no case folding applies to them.
  EXPECT_FALSE(equals_ignoring_ascii_case("Ä", "ä"));
  EXPECT_FALSE(equals_ignoring_ascii_case("abc", "abcd"));
  for (char c : {'a', 'z', 'A', 'Z'})
    EXPECT_TRUE(is_ascii_letter(c)) << c;
  // The characters next to A-Z and a-z in ASCII, a digit, and a byte above 0x7F are not letters.
  for (char c : {'@', '[', '`', '{', '0', '\xC3'})
    EXPECT_FALSE(is_ascii_letter(c)) << c;
}

TEST(ReplaceInvalidUtf8, MarksEachStrayByteAndKeepsValidText) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // Each byte that belongs to no valid sequence becomes its own U+FFFD, so a broken three-byte
  // sequence costs three replacement characters, not one.
  const Case cases[] = {
      {"", ""},
      {"Zo\u00eb \U0001F600", "Zo\u00eb \U0001F600"},
      {"Spiele\xE9", "Spiele\uFFFD"},
      {"a\xFF\xFEz", "a\uFFFD\uFFFDz"},
      {"\xE2\x82", "\uFFFD\uFFFD"},            // a cut-off sequence
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // an encoded surrogate
  };
  for (const Case& c : cases)
    EXPECT_EQ(replace_invalid_utf8(c.input), c.expected) << c.input;
}

TEST(OneLineText, ShowsEachLineBreakAndControlCharacterAsASpace) {
  struct Case {
    std::string input;
    std::string expected;
  };
  // Each break or control character becomes one space, so CRLF gives two spaces. U+2028 and U+2029
  // break too, while U+2027 and U+202A are kept.
  const Case cases[] = {
      {"", ""},
      {"Zo\u00eb \u2022 \U0001F600", "Zo\u00eb \u2022 \U0001F600"},
      {"3.0.0\n1\n2", "3.0.0 1 2"},
      {"a\r\nb\tc\vd\fe", "a  b c d e"},
      {std::string("a\0b\x1F\x7F", 5), "a b  "},
      // U+0080 to U+009F, NEL among them, are two bytes each; U+00A0 is a character to show.
      {"a\u0080b\u0085c\u009Fd\u00A0e", "a b c d\u00A0e"},
      {"a\u2028b\u2029c\u2027\u202A", "a b c\u2027\u202A"},
      // Stray bytes become U+FFFD first: a broken sequence cannot swallow the break after it.
      {"v\xC2\n1", "v\uFFFD 1"},
      {"\xE2\x80\n", "\uFFFD\uFFFD "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(one_line_text(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace vellomar
