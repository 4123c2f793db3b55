/*
 * Builds the computed strip texts: tab captions, the footer's controller hint line with a
 * shortened pad name, and the busy bar's fraction and percent caption, the caption reusing the
 * bar's fraction so both agree.
 */
#include "ui/window_texts.h"

#include <algorithm>
#include <cmath>

#include "base/text.h"

namespace vellomar {
namespace {

constexpr size_t kPadNameCharacters = 22;

// The first `count` characters of a UTF-8 text (a stray continuation byte counts as part of
// the character before it).
std::string_view first_characters(std::string_view text, size_t count) {
  size_t seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    bool starts_character = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    // At the start of character number count+1 the prefix holds exactly `count` characters; with
    // count 2 and "abc" it returns "ab", and a shorter text comes back whole.
    if (starts_character && seen++ == count) return text.substr(0, i);
  }
  return text;
}

}  // namespace

std::string_view tab_name(Tab tab) {
  switch (tab) {
    case Tab::PLAY:
      return "PLAY";
    case Tab::PROFILES:
      return "PROFILES";
    case Tab::SETTINGS:
      return "SETTINGS";
    case Tab::UPDATES:
      return "UPDATES";
  }
  // Reached only by a value outside the listed tabs.
  return "";
}

std::string hint_line_text(const std::optional<std::string>& pad_name, bool is_playstation) {
  std::string line;
  if (pad_name)
    line = "Pad: " + std::string(first_characters(one_line_text(*pad_name), kPadNameCharacters)) +
           "  |  ";
  const char* const xbox[] = {"A", "B", "X", "Y", "LB/RB"};
  const char* const playstation[] = {"Cross", "Circle", "Square", "Triangle", "L1/R1"};
  const char* const* names = is_playstation ? playstation : xbox;
  line += std::string("[") + names[0] + "] Select  [" + names[1] + "] Back  [" + names[2] +
          "] Edit/Action  [" + names[3] + "] Play  [" + names[4] + "] Tabs";
  return line;
}

float busy_bar_fraction(float progress) {
  // std::clamp would pass NaN through unchanged.
  if (std::isnan(progress)) return 0;
  return std::clamp(progress, 0.0f, 1.0f);
}

std::string busy_percent_text(float progress) {
  // The cast truncates: 0.999 gives "99%", not "100%".
  return std::to_string(static_cast<int>(busy_bar_fraction(progress) * 100.0f)) + "%";
}

}  // namespace vellomar
