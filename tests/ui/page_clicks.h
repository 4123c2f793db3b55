#pragma once

// Clicks on the pages by what they show, for PageWindow tests.

#include <string_view>

#include "page_window.h"

namespace vellomar::testing {

// Draws a frame, then clicks the one text drawn with this label.
void click_label(PageWindow& window, LauncherApp& app, std::string_view label);

// Draws a frame, then clicks the `label` drawn on the same line as `line_mark` (a card's
// heading or value), for buttons whose label several cards share.
void click_on_line_of(PageWindow& window, LauncherApp& app, std::string_view line_mark,
                      std::string_view label);

}  // namespace vellomar::testing
