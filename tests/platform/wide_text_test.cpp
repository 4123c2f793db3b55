/*
 * Checks the conversions between UTF-8 and UTF-16 in both directions. Valid text of every sequence
 * length must round-trip exactly. Invalid UTF-8 must become U+FFFD. A lone UTF-16 surrogate must
 * survive the trip as bytes of its own.
 */
#include "platform/wide_text.h"

#include <gtest/gtest.h>

namespace vellomar::platform {
namespace {

TEST(WideText, ConvertsEveryPlaneBothWays) {
  struct Case {
    std::string utf8;
    std::wstring utf16;
  };
  // The cases run from empty text to four-byte sequences, and only the last needs two UTF-16
  // units. Each case must map exactly both ways.
  const Case cases[] = {
      {"", L""},
      {"Burnout_PC.exe", L"Burnout_PC.exe"},
      {"Gr\xC3\xBC\xC3\x9F"
       "e",
       {L'G', L'r', 0x00FC, 0x00DF, L'e'}},
      {"\xE2\x97\x8F \xE2\x80\x94", {0x25CF, L' ', 0x2014}},
      {"\xE6\xB8\xB8\xE6\x88\x8F", {0x6E38, 0x620F}},
      {"\xF0\x9F\x8F\x8E", {wchar_t(0xD83C), wchar_t(0xDFCE)}},  // U+1F3CE, a surrogate pair
  };
  for (const Case& c : cases) {
    // Streaming the UTF-8 text into the message names the case that failed.
    EXPECT_EQ(wide_from_utf8(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(utf8_from_wide(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(WideText, ReplacesInvalidUtf8ByteByByte) {
  const std::wstring replacement(1, wchar_t(0xFFFD));
  struct Case {
    std::string utf8;
    std::wstring utf16;
  };
  // Replacements count bad bytes, not bad sequences: the cut-short lead gives one, the overlong
  // form two, the out-of-range form four.
  const Case cases[] = {
      {"a\xFF"
       "b",
       L"a" + replacement + L"b"},
      {"\xC3", replacement},                                                        // cut short
      {"\xC0\xAF", replacement + replacement},                                      // overlong "/"
      {"\xF4\x90\x80\x80", replacement + replacement + replacement + replacement},  // > U+10FFFF
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wide_from_utf8(c.utf8), c.utf16);
  }
}

// A lone surrogate must not turn into some other valid name or text, and comes back as itself.
TEST(WideText, KeepsALoneSurrogateAsInvalidUtf8) {
  struct Case {
    std::wstring utf16;
    std::string utf8;
  };
  const Case cases[] = {
      {std::wstring{L'a', wchar_t(0xD800), L'b'},
       "a\xED\xA0\x80"
       "b"},
      {std::wstring(1, wchar_t(0xDC00)), "\xED\xB0\x80"},
      {std::wstring(1, wchar_t(0xD83C)), "\xED\xA0\xBC"},  // a pair cut at the end
  };
  // Both directions are checked, so the bytes made from a surrogate must not be replaced with
  // U+FFFD on the way back.
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_from_wide(c.utf16), c.utf8);
    EXPECT_EQ(wide_from_utf8(c.utf8), c.utf16);
  }
}

}  // namespace
}  // namespace vellomar::platform
