#pragma once

// The on-screen keyboard of the licence-name editor: its five rows of keys, how a key looks,
// and what typing a key does to the name being edited.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vellomar {

inline constexpr size_t kKeyboardRowCount = 5;
// The keys add characters only while the name holds fewer bytes than this.
inline constexpr size_t kNameEditorMaxBytes = 24;

// The labels of one row, left to right; empty for a row past the last. A label is both the
// key's caption and the text its press passes on.
std::span<const std::string_view> keyboard_row(size_t row);

// A letter key shows a small letter while shift is off; every other key shows its label.
std::string key_caption(std::string_view label, bool shift);

// The narrowest a key may be drawn, in points.
float key_min_width(std::string_view label);

// Removes the last character (one whole UTF-8 sequence); nothing when the text is empty.
void remove_last_character(std::string& text);

// Appends a typed key's text ("SPACE" gives a space, letters follow `shift`) unless the
// buffer already holds kNameEditorMaxBytes bytes or more.
void type_key(std::string& buffer, std::string_view label, bool shift);

}  // namespace vellomar
