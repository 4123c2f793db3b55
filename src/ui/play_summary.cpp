/*
 * Derives the PLAY page's texts from the game config and the slot list. It maps the slot number to
 * a record in the list, then builds the driver name and the one-line summary from that record.
 */
#include "ui/play_summary.h"

#include "base/text.h"
#include "ui/setting_rows.h"

namespace vellomar {
namespace {

// The SETTINGS row whose value words name the FSR mode.
constexpr size_t kFsrModeRow = 0;

}  // namespace

const ProfileSlot* active_slot_record(const std::vector<ProfileSlot>& slots, uint64_t save_slot) {
  // Slot 3 reads index 2, and slot 0 reads index 0 like slot 1. A number past the end of the list
  // gives null.
  uint64_t index = save_slot == 0 ? 0 : save_slot - 1;
  return index < slots.size() ? &slots[index] : nullptr;
}

std::string driver_name(const ProfileSlot* active) {
  if (active == nullptr || active->license_name.empty()) return "You (Default)";
  return one_line_text(active->license_name);
}

std::string play_summary_line(const GameConfig& config, const std::vector<ProfileSlot>& slots) {
  const ProfileSlot* active = active_slot_record(slots, config.save_slot);
  std::string save_text;
  // Without a record the save text stays empty, so the summary shows nothing between its first two
  // bullets.
  if (active != nullptr) {
    save_text = active->has_save ? "Saved (" + one_line_text(active->label) + ")"
                                 : "Empty \u2014 New Career";
  }
  return "Save Slot " + std::to_string(config.save_slot) + " \u2022 " + save_text +
         " \u2022 FSR 3.1: " + setting_value_text(config, kFsrModeRow) + " \u2022 " +
         std::to_string(config.width) + "x" + std::to_string(config.height) + " " +
         (config.fullscreen ? "Fullscreen" : "Windowed");
}

}  // namespace vellomar
