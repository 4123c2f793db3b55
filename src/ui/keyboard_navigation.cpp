#include "ui/keyboard_navigation.h"

namespace vellomar {

NavActions keyboard_actions(const PressedNavKeys& pressed, bool name_editor_open) {
  NavActions actions;
  if (name_editor_open) {
    if (pressed.has(NavKey::Escape)) actions.push_back(NavAction::Back);
    if (pressed.has(NavKey::Enter)) actions.push_back(NavAction::Start);
    return actions;
  }
  struct Binding {
    NavKey key;
    NavKey alternative;  // the same key again when there is none
    NavAction action;
  };
  static constexpr Binding kBindings[] = {
      {NavKey::ArrowUp, NavKey::ArrowUp, NavAction::Up},
      {NavKey::ArrowDown, NavKey::ArrowDown, NavAction::Down},
      {NavKey::ArrowLeft, NavKey::ArrowLeft, NavAction::Left},
      {NavKey::ArrowRight, NavKey::ArrowRight, NavAction::Right},
      {NavKey::Enter, NavKey::Space, NavAction::Select},
      {NavKey::Escape, NavKey::Escape, NavAction::Back},
      {NavKey::Q, NavKey::PageUp, NavAction::PrevTab},
      {NavKey::E, NavKey::PageDown, NavAction::NextTab},
      {NavKey::F2, NavKey::F2, NavAction::Edit},
      {NavKey::F5, NavKey::F5, NavAction::Play},
  };
  for (const Binding& binding : kBindings) {
    if (pressed.has(binding.key) || pressed.has(binding.alternative)) {
      actions.push_back(binding.action);
    }
  }
  return actions;
}

}  // namespace vellomar
