#pragma once

// Texts of the window's fixed strips that are computed from the state.

#include <optional>
#include <string>
#include <string_view>

#include "ui/launcher_app.h"

namespace vellomar {

std::string_view tab_name(Tab tab);

// The footer's controller hints, led by the pad's name on one line (its first 22 characters)
// when a pad is known: "Pad: {}  |  [A] Select  [B] Back  [X] Edit/Action  [Y] Play  [LB/RB] Tabs".
std::string hint_line_text(const std::optional<std::string>& pad_name, bool is_playstation);

// The busy bar's caption: the whole percent of the fraction clamped to 0..1 ("20%", "99%").
std::string busy_percent_text(float progress);

// The fraction the busy bar shows.
float busy_bar_fraction(float progress);

}  // namespace vellomar
