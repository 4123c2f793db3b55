#pragma once

#include <vector>

#include "ui/frame_context.h"
#include "ui/nav_action.h"

namespace vellomar {

// The frame's keyboard actions in table order, from the keys pressed in it (the system's key
// repeats included; a key pressed several times still acts once). While the licence-name
// editor is open only Escape (Back) and Enter (Start) act, so typing reaches its text field.
NavActions keyboard_actions(const std::vector<Key>& key_presses, bool name_editor_open);

}  // namespace vellomar
