#pragma once

#include <string>
#include <string_view>

namespace vellomar {

// The console's line for one progress report, without its line feed: "[vellomar] " then the
// percentage right-aligned in three places (rounded, exact halves to even) then "% " and the
// text, e.g. "[vellomar]  78% Extracting runtime files...".
std::string console_progress_line(std::string_view text, float fraction);

}  // namespace vellomar
