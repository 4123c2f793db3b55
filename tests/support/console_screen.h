#pragma once

// The console of a Windows test program, read back from its screen: Wine lends one that can
// be read when the test program runs in a terminal (ctest windows_console_in_a_terminal runs
// it under `script`); run from ctest directly, its console cannot be opened.

#include <optional>
#include <string>

namespace vellomar::testing {

// Blanks the console's screen and puts the cursor back in its top left corner; false when the
// program has no console it can read.
bool clear_console_screen();

// Everything on the console's screen, one line per row without the blanks at its end; nothing
// when the program has no console it can read.
std::optional<std::string> console_screen_text();

}  // namespace vellomar::testing
