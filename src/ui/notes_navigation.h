#pragma once

#include <chrono>

#include "ui/launcher_app.h"
#include "ui/nav_action.h"

namespace vellomar {

// The held direction's repeat after its first delay while the notes have the focus: a page in
// every frame (the window repaints every 33 ms), about as fast as a keyboard's own repeat, so
// that 2,000 lines of notes go by within 20 s in the smallest window, even in the five lines
// they keep there while a download runs.
inline constexpr std::chrono::milliseconds kNotesRepeatInterval{25};

// UPDATES with notes too long for the page: Up from Check Now enters the notes and Down from
// the direct-boot box wraps round to them. While they have the focus, Up and Down scroll them
// by their height less one line, and leave them at either end: Down at the end goes on to
// Check Now, Up at the top wraps round to the direct-boot box, as Up on the top row does.
// Left, Right and Select do nothing there. True when the action was taken here; the page's
// own rules apply to every other.
bool apply_to_notes_stop(LauncherApp& app, NavAction action);

// The repeat interval of a held direction in the current state.
std::chrono::milliseconds held_repeat_interval(const LauncherApp& app);

}  // namespace vellomar
