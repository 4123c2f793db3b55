#include "config/slot_duplicate.h"

#include <string>

#include "platform/durable_storage.h"
#include "platform/file_copy.h"
#include "platform/file_status.h"
#include "platform/files.h"

namespace vellomar {

Result<SlotDuplicate> duplicate_slot_save(const std::filesystem::path& game_dir,
                                          const std::vector<ProfileSlot>& slots, uint64_t source) {
  const ProfileSlot* empty = nullptr;
  for (const ProfileSlot& slot : slots) {
    if (!slot.has_save) {
      empty = &slot;
      break;
    }
  }
  if (empty == nullptr) return fail("No empty slot available to duplicate into");
  uint64_t destination = empty->number;
  if (destination == source) return fail("Source and destination slots are the same");

  std::filesystem::path to = slot_folder(game_dir, destination);
  if (Result<void> created = platform::create_folders_durably(to); !created)
    return fail(created.error());
  std::filesystem::path from = slot_folder(game_dir, source);
  if (!platform::is_regular_file(from / "Profile.sav"))
    return fail("Slot " + std::to_string(source) + " has no save file to copy");
  if (Result<void> copied = platform::copy_file_atomic(from / "Profile.sav", to / "Profile.sav");
      !copied)
    return fail(copied.error());

  // The extra save file follows the main one; without one in the source, an old one in the
  // destination would not belong to the copied save.
  SlotDuplicate done{.destination = destination};
  if (platform::is_regular_file(from / "Profile.ext.sav")) {
    Result<void> extra =
        platform::copy_file_atomic(from / "Profile.ext.sav", to / "Profile.ext.sav");
    if (!extra) done.extra_file_error = "Profile.ext.sav could not be copied: " + extra.error();
  } else if (platform::entry_exists(to / "Profile.ext.sav")) {
    // Looked at without following links: a link that leads nowhere is still an old file.
    Result<void> removed = platform::remove_file(to / "Profile.ext.sav");
    if (!removed)
      done.extra_file_error = "the old Profile.ext.sav could not be removed: " + removed.error();
  }
  return done;
}

}  // namespace vellomar
