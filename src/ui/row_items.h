#pragma once

// Ready-measured items for the rows of the PLAY and PROFILES pages (see draw_row).

#include <cstdint>
#include <string>

#include "ui/layout.h"

namespace vellomar {

// A label in a font size (points) and colour (0xRRGGBB).
RowItem label_item(std::string text, float size, uint32_t colour);
// A label cut with "..." to at most `width`, its whole text in a tooltip (see ellipsis_label).
RowItem ellipsis_item(std::string text, float size, uint32_t colour, float width);
// The item with `points` of extra room before it, on top of the usual spacing.
RowItem after_space(RowItem item, float points);
// A standard button; `clicked` is set when it was clicked in this frame.
RowItem button_item(std::string label, bool* clicked);
// A check box without text; `changed` is set when a click changed `value` in this frame.
RowItem checkbox_item(const char* id, bool* value, bool* changed);

}  // namespace vellomar
