// The PROFILES page's slot actions and the confirmed deletion of a slot's save.

#include <string>

#include "config/slot_duplicate.h"
#include "ui/launcher_app.h"

namespace vellomar {

// The requests are applied in the order use, rename, duplicate, remove. When several are set, the
// duplicate's status replaces the one left by use.
void LauncherApp::apply_slot_requests(const SlotRequests& requests) {
  if (requests.use) {
    uint64_t number = *requests.use;
    game_config.save_slot = number;
    // Slot numbers count from one and focus rows from zero, so Slot 1 focuses row 0.
    focus = number - 1;
    // save_settings sets the status and the error flag itself, and the line after this one
    // replaces only a success text.
    save_settings();
    // A failed save keeps its own error text: the switch did not reach config.ini.
    if (!status_is_error) status = "Switched active profile to Save Slot " + std::to_string(number);
  }
  if (requests.rename) open_name_editor(*requests.rename);
  if (requests.duplicate) {
    uint64_t source = *requests.duplicate;
    Result<SlotDuplicate> copied = duplicate_slot_save(game_dir, slots, source);
    if (copied) {
      // Rescanning picks up the new copy, so the list shows it.
      slots = scan_save_slots(game_dir);
      status = "Copied Slot " + std::to_string(source) + " save into Slot " +
               std::to_string(copied->destination);
      // The copy was made, but an extra file failed, so the status is shown as an error with both
      // texts.
      status_is_error = !copied->extra_file_error.empty();
      if (status_is_error) status += ", but " + copied->extra_file_error;
    } else {
      status = copied.error();
      status_is_error = true;
    }
  }
  // Only recorded here; the deletion waits for confirm_delete.
  if (requests.remove) pending_delete = *requests.remove;
}

void LauncherApp::confirm_delete() {
  if (!pending_delete) return;
  uint64_t number = *pending_delete;
  // Cleared before deleting, so a failed deletion does not stay pending and a second call does
  // nothing.
  pending_delete.reset();
  Result<void> deleted = delete_slot_save(game_dir, number);
  if (deleted) {
    slots = scan_save_slots(game_dir);
    status = "Deleted save in Slot " + std::to_string(number);
    status_is_error = false;
  } else {
    status = deleted.error();
    status_is_error = true;
  }
}

}  // namespace vellomar
