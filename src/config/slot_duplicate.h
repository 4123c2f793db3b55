#pragma once

// Copying one slot's save into an empty slot.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "config/save_slots.h"

namespace vellomar {

// Copies Profile.sav of slot `source` into the first slot of `slots` (as last scanned) that
// has no save, and Profile.ext.sav with it, or removes the destination's old Profile.ext.sav
// when the source has none. Each file is replaced as one step, so a failed copy never leaves
// a truncated save behind. slot.ini is not copied: the destination keeps its licence name.
// Gives the destination's number, or the text to show: "No empty slot available to duplicate
// into", "Source and destination slots are the same", "Slot <n> has no save file to copy", or
// the system's text when the folder cannot be made or Profile.sav cannot be copied.
struct SlotDuplicate {
  uint64_t destination = 0;
  // Set when Profile.sav was copied but the extra save file could not follow it (copied, or an
  // old one removed): the destination then holds a save that is not whole, which the player
  // must be told rather than shown a plain success.
  std::string extra_file_error;
};
Result<SlotDuplicate> duplicate_slot_save(const std::filesystem::path& game_dir,
                                          const std::vector<ProfileSlot>& slots, uint64_t source);

}  // namespace vellomar
