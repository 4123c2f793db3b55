/*
 * Builds the text of a slot's slot.ini and writes it into the folder that slot_folder gives for
 * that slot number.
 */
#include "config/slot_ini.h"

#include "config/save_slots.h"
#include "platform/durable_storage.h"
#include "platform/files.h"

namespace vellomar {

std::string slot_ini_text(uint64_t number, std::string_view license_name) {
  // For slot 3 and the name Ace the text is "[Slot]\r\nId=3\r\nLicenseName=Ace\r\n".
  std::string text = "[Slot]\r\nId=" + std::to_string(number) + "\r\nLicenseName=";
  text += license_name;
  text += "\r\n";
  return text;
}

Result<void> write_slot_ini(const std::filesystem::path& game_dir, uint64_t number,
                            std::string_view license_name) {
  std::filesystem::path folder = slot_folder(game_dir, number);
  // The folder comes first because Memcard/Slot<n> may not exist yet for slots 2 to 8.
  if (Result<void> created = platform::create_folders_durably(folder); !created) return created;
  return platform::write_file_atomic(folder / "slot.ini", slot_ini_text(number, license_name));
}

}  // namespace vellomar
