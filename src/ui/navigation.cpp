#include "ui/navigation.h"

#include <algorithm>
#include <optional>
#include <string>

#include "ui/gamepad_navigation.h"
#include "ui/keyboard_navigation.h"
#include "ui/notes_navigation.h"
#include "ui/onscreen_keyboard.h"

namespace vellomar {
namespace {

void apply_to_delete_confirmation(LauncherApp& app, NavAction action) {
  if (action == NavAction::Select) {
    app.confirm_delete();
  } else if (action == NavAction::Back) {
    app.pending_delete.reset();
  }
}

void apply_to_on_screen_keyboard(LauncherApp& app, NavAction action) {
  NameEditor& editor = app.name_editor;
  const uint64_t rows = kKeyboardRowCount;
  // Every row has keys; keep to the real rows so a count is never zero.
  editor.row %= rows;
  auto keys_in_row = [&] { return uint64_t{keyboard_row(editor.row).size()}; };
  auto clamp_column = [&] { editor.column = std::min(editor.column, keys_in_row() - 1); };
  switch (action) {
    case NavAction::Up:
      editor.row = (editor.row + rows - 1) % rows;
      clamp_column();
      break;
    case NavAction::Down:
      editor.row = (editor.row + 1) % rows;
      clamp_column();
      break;
    case NavAction::Left:
      editor.column = (editor.column + keys_in_row() - 1) % keys_in_row();
      break;
    case NavAction::Right:
      editor.column = (editor.column + 1) % keys_in_row();
      break;
    case NavAction::Select:
      clamp_column();
      app.keyboard_key(keyboard_row(editor.row)[editor.column]);
      break;
    case NavAction::Back:
      editor.open = false;
      break;
    case NavAction::Edit:
      remove_last_character(editor.buffer);
      break;
    case NavAction::Start:
      app.save_license_name();
      break;
    case NavAction::Play:
    case NavAction::PrevTab:
    case NavAction::NextTab:
      break;
  }
}

void select_profile(LauncherApp& app) {
  uint64_t slot = app.focus + 1;
  app.game_config.save_slot = slot;
  app.save_settings();
  // A failed save keeps its own error text: the slot is chosen but not stored.
  if (app.status_is_error) return;
  app.status = "Selected Save Slot " + std::to_string(slot);
  app.status_is_error = false;
}

void select(LauncherApp& app, FrameContext& frame) {
  switch (app.tab) {
    case Tab::PLAY:
      if (app.focus == 0) {
        app.play(frame);
      } else if (app.focus == 2) {
        app.open_name_editor(app.game_config.save_slot);
      } else {
        // The slot step and the two toggles are the row's step forward.
        app.gamepad_adjust(+1);
      }
      break;
    case Tab::PROFILES:
      select_profile(app);
      break;
    case Tab::SETTINGS:
      app.adjust_setting(app.focus, +1);
      app.save_settings();
      break;
    case Tab::UPDATES:
      if (app.focus == 0) {
        app.start_update_check();
      } else if (app.focus == 1) {
        app.start_update();
      } else {
        app.gamepad_adjust(+1);  // the direct-boot toggle
      }
      break;
  }
}

void edit(LauncherApp& app) {
  switch (app.tab) {
    case Tab::PLAY:
      app.open_name_editor(app.game_config.save_slot);
      break;
    case Tab::PROFILES:
      app.open_name_editor(app.focus + 1);
      break;
    case Tab::SETTINGS:
      app.save_settings();
      break;
    case Tab::UPDATES:
      app.start_update_check();
      break;
  }
}

void show_tab(LauncherApp& app, uint64_t index) {
  app.tab = kTabs[index % std::size(kTabs)];
  app.focus = 0;
  app.reveal_focus = true;
}

// Whether the player saw the focused row whole in the last frame; a page without a scrolling
// list shows all its rows.
bool focused_row_in_sight(const LauncherApp& app) {
  const std::optional<ListSight>& sight = app.list_sight;
  if (!sight || sight->tab != app.tab) return true;
  return app.focus < 64 && ((sight->whole_rows >> app.focus) & 1) != 0;
}

// The actions that change the focused row: its value, or the slot it stands for.
bool changes_focused_row(NavAction action) {
  return action == NavAction::Left || action == NavAction::Right || action == NavAction::Select;
}

void apply_to_page(LauncherApp& app, NavAction action, FrameContext& frame) {
  // Nothing changes out of sight: a focused row that is not wholly in view is brought into
  // view first, and an action that would change it does only that (the next one acts).
  if (!focused_row_in_sight(app)) {
    app.reveal_focus = true;
    if (changes_focused_row(action)) return;
  }
  const uint64_t rows = page_row_count(app.tab);
  const uint64_t tab = static_cast<uint64_t>(app.tab);
  switch (action) {
    case NavAction::Up:
      app.focus = (app.focus + rows - 1) % rows;
      app.reveal_focus = true;
      break;
    case NavAction::Down:
      app.focus = (app.focus + 1) % rows;
      app.reveal_focus = true;
      break;
    case NavAction::Left:
      app.gamepad_adjust(-1);
      break;
    case NavAction::Right:
      app.gamepad_adjust(+1);
      break;
    case NavAction::Select:
      select(app, frame);
      break;
    case NavAction::Back:
      if (app.tab != Tab::PLAY) show_tab(app, 0);
      break;
    case NavAction::Edit:
      edit(app);
      break;
    case NavAction::Play:
    case NavAction::Start:
      app.play(frame);
      break;
    case NavAction::PrevTab:
      show_tab(app, tab + std::size(kTabs) - 1);
      break;
    case NavAction::NextTab:
      show_tab(app, tab + 1);
      break;
  }
}

}  // namespace

uint64_t page_row_count(Tab tab) {
  switch (tab) {
    case Tab::PLAY:
      return 5;
    case Tab::PROFILES:
      return 8;
    case Tab::SETTINGS:
      return 15;
    case Tab::UPDATES:
      return 3;
  }
  return 1;
}

NavActions gather_navigation_actions(LauncherApp& app, FrameContext& frame) {
  NavActions actions;
  if (app.gamepad.context) {
    actions = gather_gamepad_actions(app.gamepad, frame.gamepad_events, app.monotonic_clock(),
                                     held_repeat_interval(app));
  }
  NavActions keys = keyboard_actions(frame.key_presses, app.name_editor.open);
  actions.insert(actions.end(), keys.begin(), keys.end());
  return actions;
}

void apply_navigation_action(LauncherApp& app, NavAction action, FrameContext& frame) {
  if (app.pending_delete) {
    apply_to_delete_confirmation(app, action);
  } else if (app.name_editor.open) {
    apply_to_on_screen_keyboard(app, action);
  } else if (!apply_to_notes_stop(app, action)) {
    apply_to_page(app, action, frame);
  }
}

void apply_navigation_actions(LauncherApp& app, const NavActions& actions, FrameContext& frame) {
  for (NavAction action : actions)
    apply_navigation_action(app, action, frame);
}

}  // namespace vellomar
