#include "base/text.h"

#include <gtest/gtest.h>

namespace vellomar {
namespace {

TEST(TrimUnicodeWhitespace, RemovesEveryWhiteSpaceKindButNotTheByteOrderMark) {
  struct Case {
    std::string input;
    std::string expected;
  };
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
  const char* invalid[] = {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                           "\xE2\x82", "\x80",         "a\xFFz"};
  for (const char* text : invalid)
    EXPECT_FALSE(is_valid_utf8(text)) << text;
}

TEST(AsciiCase, FoldsOnlyAsciiLetters) {
  EXPECT_TRUE(equals_ignoring_ascii_case("FsrSharpness", "fsrsharpness"));
  EXPECT_FALSE(equals_ignoring_ascii_case("Ä", "ä"));
  EXPECT_FALSE(equals_ignoring_ascii_case("abc", "abcd"));
  for (char c : {'a', 'z', 'A', 'Z'})
    EXPECT_TRUE(is_ascii_letter(c)) << c;
  for (char c : {'@', '[', '`', '{', '0', '\xC3'})
    EXPECT_FALSE(is_ascii_letter(c)) << c;
}

TEST(ReplaceInvalidUtf8, MarksEachStrayByteAndKeepsValidText) {
  struct Case {
    std::string input;
    std::string expected;
  };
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

}  // namespace
}  // namespace vellomar
