#pragma once

// A one-line label that stays within a width: cut with "..." when it is wider, the whole text
// in a tooltip under the mouse, so nothing of it is lost to the player.

#include <cstdint>
#include <string>
#include <string_view>

namespace vellomar {

// `text` when it is at most `width` wide in the font of `size`; otherwise its longest start
// that, followed by "...", still is, cut between whole UTF-8 characters. Empty when not even
// "..." fits.
std::string ellipsis_text(std::string_view text, float size, float width);

// Draws ellipsis_text in the size and colour; while the mouse is over a cut text, a tooltip
// shows the whole of it.
void ellipsis_label(std::string_view text, float size, uint32_t colour, float width);

}  // namespace vellomar
