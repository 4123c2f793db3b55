#pragma once

// The launcher's window on a virtual display, for the tests that start the real program.

#include "support/background_program.h"
#include "support/virtual_display.h"

namespace vellomar::testing {

// Waits up to 30 s for the window titled "Vellomar Launcher" to be shown on the display. When it
// does not come, throws with what the program did instead: whether it ended and with which
// status, and its error output.
WindowGeometry wait_for_launcher_window(const VirtualDisplay& display, BackgroundProgram& program);

}  // namespace vellomar::testing
