/*
 * Checks the onscreen keyboard's row layout, key captions and widths, typing into a buffer capped
 * by bytes, and deleting whole UTF-8 characters. Each test walks a table of cases and streams the
 * failing input into the message.
 */
#include "ui/onscreen_keyboard.h"

#include <gtest/gtest.h>

#include <vector>

namespace vellomar {
namespace {

// Copies the views that keyboard_row yields into strings, so a row can be compared with a vector
// literal.
std::vector<std::string> row_labels(size_t row) {
  std::vector<std::string> labels;
  for (std::string_view label : keyboard_row(row))
    labels.emplace_back(label);
  return labels;
}

TEST(OnscreenKeyboard, FiveRowsOfKeysInOrder) {
  using Row = std::vector<std::string>;
  EXPECT_EQ(row_labels(0), (Row{"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"}));
  EXPECT_EQ(row_labels(1), (Row{"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P"}));
  EXPECT_EQ(row_labels(2), (Row{"A", "S", "D", "F", "G", "H", "J", "K", "L", "-"}));
  EXPECT_EQ(row_labels(3), (Row{"Z", "X", "C", "V", "B", "N", "M", "_", "SPACE", "DEL"}));
  EXPECT_EQ(row_labels(4), (Row{"SHIFT", "CLEAR", "CANCEL", "SAVE"}));
  // Row 5 lies past the last row, and keyboard_row gives an empty range there rather than failing.
  EXPECT_TRUE(keyboard_row(5).empty());
}

TEST(OnscreenKeyboard, CaptionsAndWidths) {
  struct Case {
    std::string label;
    bool shift;
    std::string caption;
    float width;
  };
  // Letters, digits, "-" and "_" are 44 wide, SPACE and DEL 68, and the bottom-row commands 116.
  // Shift only changes letters: "Q" unshifted gives "q", while "_" and "CLEAR" keep their caption
  // under shift.
  const Case cases[] = {
      {"Q", true, "Q", 44},
      {"Q", false, "q", 44},
      {"Z", false, "z", 44},
      {"7", false, "7", 44},
      {"-", false, "-", 44},
      {"_", true, "_", 44},
      {"SPACE", false, "SPACE", 68},
      {"DEL", false, "DEL", 68},
      {"SHIFT", false, "SHIFT", 116},
      {"CLEAR", true, "CLEAR", 116},
      {"CANCEL", false, "CANCEL", 116},
      {"SAVE", false, "SAVE", 116},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(key_caption(c.label, c.shift), c.caption) << c.label << " shift " << c.shift;
    EXPECT_EQ(key_min_width(c.label), c.width) << c.label;
  }
}

TEST(OnscreenKeyboard, TypingAddsOnlyBelow24Bytes) {
  struct Case {
    std::string buffer;
    std::string label;
    bool shift;
    std::string expected;
  };
  // A 24-byte buffer counts as full, so every key typed into it leaves it unchanged.
  const std::string full(24, 'x');
  std::string twelve_accents;
  for (int i = 0; i < 12; ++i)
    twelve_accents += "\u00e9";
  // 23 bytes plus "M" makes exactly 24, so a key is still taken at 23 bytes. SPACE types one space
  // whether or not shift is on.
  const Case cases[] = {
      {"Ada", "Q", true, "AdaQ"},
      {"Ada", "Q", false, "Adaq"},
      {"Ada", "-", false, "Ada-"},
      {"Ada", "7", false, "Ada7"},
      {"Ada", "SPACE", true, "Ada "},
      {"", "SPACE", false, " "},
      {std::string(23, 'x'), "M", true, std::string(23, 'x') + "M"},
      {full, "M", true, full},
      {full, "SPACE", true, full},
      // Bytes, not characters, are counted: 12 two-byte characters fill the buffer.
      {twelve_accents, "A", true, twelve_accents},
  };
  for (const Case& c : cases) {
    std::string buffer = c.buffer;
    type_key(buffer, c.label, c.shift);
    EXPECT_EQ(buffer, c.expected) << c.buffer << " + " << c.label;
  }
}

TEST(OnscreenKeyboard, DeleteRemovesOneWholeCharacter) {
  struct Case {
    std::string before;
    std::string after;
  };
  // One call steps back over a whole 2-, 3- or 4-byte sequence, and leaves an empty string as it
  // is. Continuation bytes with no lead byte before them go one per call, so "ab" plus four 0x80
  // bytes keeps three.
  const Case cases[] = {
      {"", ""},
      {"Ada", "Ad"},
      {"Caf\u00e9", "Caf"},    // two bytes
      {"Go\u20ac", "Go"},      // three bytes
      {"Hi\U0001F600", "Hi"},  // four bytes
      {"\u00e9", ""},
      {"ab\x80\x80\x80\x80", "ab\x80\x80\x80"},  // stray continuation bytes go one at a time
      {"a\x80", "a"},
      {"\x80", ""},
  };
  for (const Case& c : cases) {
    std::string text = c.before;
    remove_last_character(text);
    EXPECT_EQ(text, c.after) << c.before;
  }
}

}  // namespace
}  // namespace vellomar
