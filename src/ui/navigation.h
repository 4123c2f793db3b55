#pragma once

#include "ui/frame_context.h"
#include "ui/launcher_app.h"
#include "ui/nav_action.h"

namespace vellomar {

// Focusable rows of each page (UPDATES' long release notes are a stop beyond its rows).
uint64_t page_row_count(Tab tab);

// The frame's navigation actions: the gamepad's first (only with a gamepad context), then the
// keyboard's.
NavActions gather_navigation_actions(LauncherApp& app, FrameContext& frame);

// Applies one action to the delete confirmation when one is pending, else to the on-screen
// keyboard when the licence-name editor is open, else to the focused row of the current page.
// An action that means nothing there is dropped. On a page whose scrolling list did not show
// the focused row whole, every action first brings that row into view, and Left, Right and
// Select do nothing else.
void apply_navigation_action(LauncherApp& app, NavAction action, FrameContext& frame);

// Applies the actions in order, each against the state the previous ones left.
void apply_navigation_actions(LauncherApp& app, const NavActions& actions, FrameContext& frame);

}  // namespace vellomar
