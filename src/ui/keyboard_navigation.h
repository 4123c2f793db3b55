#pragma once

#include <bitset>
#include <cstdint>

#include "ui/nav_action.h"

namespace vellomar {

// The keys that navigate the window.
enum class NavKey : uint8_t {
  ArrowUp,
  ArrowDown,
  ArrowLeft,
  ArrowRight,
  Enter,
  Space,
  Escape,
  Q,
  PageUp,
  E,
  PageDown,
  F2,
  F5,
};
inline constexpr size_t kNavKeyCount = 13;

// The navigation keys pressed in one frame. The system's key repeat counts as a press; a key
// pressed several times in a frame counts once.
struct PressedNavKeys {
  std::bitset<kNavKeyCount> keys;

  void add(NavKey key) { keys.set(static_cast<size_t>(key)); }
  bool has(NavKey key) const { return keys.test(static_cast<size_t>(key)); }
};

// The frame's keyboard actions in table order. While the licence-name editor is open only
// Escape (Back) and Enter (Start) act, so typing reaches the editor's text field.
NavActions keyboard_actions(const PressedNavKeys& pressed, bool name_editor_open);

}  // namespace vellomar
