/*
 * Maps the keys pressed in a frame to navigation actions through a fixed binding table. An action
 * is given once however many of its keys were pressed.
 */
#include "ui/keyboard_navigation.h"

#include <algorithm>

namespace vellomar {

NavActions keyboard_actions(const std::vector<Key>& key_presses, bool name_editor_open) {
  auto pressed = [&](Key key) {
    return std::find(key_presses.begin(), key_presses.end(), key) != key_presses.end();
  };
  NavActions actions;
  // If both keys are pressed in the same frame, Back comes before Start.
  if (name_editor_open) {
    if (pressed(Key::Escape)) actions.push_back(NavAction::Back);
    if (pressed(Key::Enter)) actions.push_back(NavAction::Start);
    return actions;
  }
  struct Binding {
    Key key;
    Key alternative;  // the same key again when there is none
    NavAction action;
  };
  static constexpr Binding kBindings[] = {
      {Key::ArrowUp, Key::ArrowUp, NavAction::Up},
      {Key::ArrowDown, Key::ArrowDown, NavAction::Down},
      {Key::ArrowLeft, Key::ArrowLeft, NavAction::Left},
      {Key::ArrowRight, Key::ArrowRight, NavAction::Right},
      {Key::Enter, Key::Space, NavAction::Select},
      {Key::Escape, Key::Escape, NavAction::Back},
      {Key::Q, Key::PageUp, NavAction::PrevTab},
      {Key::E, Key::PageDown, NavAction::NextTab},
      {Key::F2, Key::F2, NavAction::Edit},
      {Key::F5, Key::F5, NavAction::Play},
  };
  for (const Binding& binding : kBindings) {
    // Enter and Space together give a single Select, and the actions follow the table's order, not
    // the order of the presses.
    if (pressed(binding.key) || pressed(binding.alternative)) actions.push_back(binding.action);
  }
  return actions;
}

}  // namespace vellomar
