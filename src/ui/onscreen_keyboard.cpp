/*
 * Defines the on-screen keyboard's five fixed rows of key labels and turns a key into a caption, a
 * narrowest width and an edit to the name. Each row is a span over a static array, so the labels
 * it returns stay valid for the whole program.
 */
#include "ui/onscreen_keyboard.h"

#include <array>

namespace vellomar {
namespace {

constexpr std::string_view kRow0[] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0"};
constexpr std::string_view kRow1[] = {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P"};
constexpr std::string_view kRow2[] = {"A", "S", "D", "F", "G", "H", "J", "K", "L", "-"};
constexpr std::string_view kRow3[] = {"Z", "X", "C", "V", "B", "N", "M", "_", "SPACE", "DEL"};
constexpr std::string_view kRow4[] = {"SHIFT", "CLEAR", "CANCEL", "SAVE"};

// Rows 0 to 3 hold ten keys each and row 4 holds four; keyboard_row takes the index into this
// array.
constexpr std::array<std::span<const std::string_view>, kKeyboardRowCount> kRows = {
    kRow0, kRow1, kRow2, kRow3, kRow4};

// Only ASCII capitals change, so digits, '-', '_' and the bytes of multi-byte characters pass
// through unchanged.
char lower_letter(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

unsigned char byte_at(const std::string& text, size_t index) {
  return static_cast<unsigned char>(text[index]);
}
bool is_continuation_byte(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}
bool is_lead_byte(unsigned char byte) {
  return byte >= 0xC0;
}

}  // namespace

std::span<const std::string_view> keyboard_row(size_t row) {
  return row < kRows.size() ? kRows[row] : std::span<const std::string_view>{};
}

std::string key_caption(std::string_view label, bool shift) {
  if (label.size() != 1 || shift) return std::string(label);
  return std::string(1, lower_letter(label[0]));
}

float key_min_width(std::string_view label) {
  if (label == "SPACE" || label == "DEL") return 68.0f;
  if (label == "SHIFT" || label == "CLEAR" || label == "CANCEL" || label == "SAVE") return 116.0f;
  return 44.0f;
}

void remove_last_character(std::string& text) {
  if (text.empty()) return;
  // Step back over at most three continuation bytes to the sequence's lead byte; a stray
  // continuation byte with no lead byte before it goes alone.
  size_t last = text.size() - 1;
  size_t start = last;
  // Example: "é" is C3 A9, so start steps from A9 back to C3, a lead byte, and both bytes go. With
  // "a" followed by a lone 0x80, start reaches 'a', which is no lead byte, so only the 0x80 goes.
  while (start > 0 && last - start < 3 && is_continuation_byte(byte_at(text, start)))
    --start;
  if (start != last && !is_lead_byte(byte_at(text, start))) start = last;
  text.erase(start);
}

void type_key(std::string& buffer, std::string_view label, bool shift) {
  // The limit is checked before appending, so a name of 23 bytes still takes one more key.
  if (buffer.size() >= kNameEditorMaxBytes) return;
  if (label == "SPACE") {
    buffer += ' ';
    return;
  }
  for (char c : label)
    buffer += shift ? c : lower_letter(c);
}

}  // namespace vellomar
