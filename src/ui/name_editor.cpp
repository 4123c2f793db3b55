// The licence-name editor: opening it, the on-screen keys, and saving the name.

#include "config/slot_ini.h"
#include "ui/launcher_app.h"
#include "ui/onscreen_keyboard.h"

namespace vellomar {
namespace {

// The slot record of a slot number (0 counts as slot 1); none outside the list.
ProfileSlot* slot_record(std::vector<ProfileSlot>& slots, uint64_t number) {
  uint64_t index = number == 0 ? 0 : number - 1;
  return index < slots.size() ? &slots[index] : nullptr;
}

}  // namespace

void LauncherApp::open_name_editor(uint64_t slot) {
  const ProfileSlot* record = slot_record(slots, slot);
  name_editor.buffer = record != nullptr ? record->license_name : std::string();
  name_editor.slot = slot;
  name_editor.row = 1;
  name_editor.column = 0;
  name_editor.open = true;
  name_editor.shift = true;
}

void LauncherApp::keyboard_key(std::string_view label) {
  if (label == "DEL") {
    remove_last_character(name_editor.buffer);
  } else if (label == "SAVE") {
    save_license_name();
  } else if (label == "SHIFT") {
    name_editor.shift = !name_editor.shift;
  } else if (label == "CLEAR") {
    name_editor.buffer.clear();
  } else if (label == "CANCEL") {
    name_editor.open = false;
  } else {
    type_key(name_editor.buffer, label, name_editor.shift);
  }
}

void LauncherApp::save_license_name() {
  const uint64_t number = name_editor.slot;
  const std::string name = sanitize_license_name(name_editor.buffer);
  name_editor.open = false;  // whatever the outcome; the buffer keeps its text

  if (Result<void> written = write_slot_ini(game_dir, number, name); !written) {
    status = "Failed saving license name: " + written.error();
    status_is_error = true;
    return;
  }
  if (ProfileSlot* record = slot_record(slots, number)) record->license_name = name;

  // config.ini keeps a copy of every slot's name; the name itself is already safe in
  // slot.ini, but a copy that could not be written is not a success either.
  if (Result<void> saved = save_game_config(game_dir, game_config, slots); !saved) {
    status = "Failed saving config.ini: " + saved.error();
    status_is_error = true;
    return;
  }
  status = name.empty() ? "Slot " + std::to_string(number) + " license name reset to default"
                        : "Slot " + std::to_string(number) + " license name set to '" + name + "'";
  status_is_error = false;
}

}  // namespace vellomar
