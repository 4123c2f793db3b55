#include "config/save_slots.h"

#include <optional>

#include "config/ini_document.h"
#include "platform/file_status.h"
#include "platform/files.h"
#include "platform/local_time.h"

namespace vellomar {
namespace {

constexpr const char* kSaveFiles[] = {"Profile.sav", "Profile.ext.sav"};

// The first name source that holds a non-empty value, as stored: the slot's own slot.ini,
// then the copy kept in config.ini, then (slot 1 only) the name config.ini keeps for the
// active slot. Emptiness is judged before cleaning: a name that cleans to nothing still wins.
std::optional<std::string> raw_license_name(const IniDocument& slot_ini,
                                            const IniDocument& config_ini, uint64_t number) {
  auto present = [](std::optional<std::string> value) {
    return value && !value->empty() ? value : std::nullopt;
  };
  if (auto name = present(slot_ini.get("Slot", "LicenseName"))) return name;
  if (auto name = present(config_ini.get("Profile", "Slot" + std::to_string(number) + "Name")))
    return name;
  if (number == 1) return present(config_ini.get("Profile", "LicenseName"));
  return std::nullopt;
}

void read_save_state(ProfileSlot& slot) {
  Result<platform::FileStatus> save = platform::file_status(slot.folder / "Profile.sav");
  if (!save || save->kind != platform::FileStatus::Kind::Regular) {
    slot.has_save = false;
    slot.save_size = 0;
    slot.label = kEmptySlotLabel;
    return;
  }
  slot.has_save = true;
  slot.save_size = save->size;
  // A moment the system cannot express in local time leaves the label empty: the slot still
  // shows as holding a save.
  slot.label = platform::local_time_text(save->last_write, "%Y-%m-%d %H:%M").value_or("");
}

}  // namespace

std::filesystem::path slot_folder(const std::filesystem::path& game_dir, uint64_t number) {
  std::filesystem::path memcard = game_dir / "Memcard";
  if (number < 2) return memcard;
  return memcard / ("Slot" + std::to_string(number));
}

std::string sanitize_license_name(std::string_view name) {
  // Every byte of a multi-byte UTF-8 character lies above 0x7E, so keeping bytes in
  // 0x20..0x7E keeps exactly the printable ASCII characters.
  std::string kept;
  for (char c : name) {
    if (c >= 0x20 && c <= 0x7E) kept += c;
  }
  size_t begin = kept.find_first_not_of(' ');
  if (begin == std::string::npos) return {};
  size_t end = kept.find_last_not_of(' ');
  std::string trimmed = kept.substr(begin, end - begin + 1);
  if (trimmed.size() > kLicenseNameMaxLength) trimmed.resize(kLicenseNameMaxLength);
  return trimmed;
}

std::vector<ProfileSlot> scan_save_slots(const std::filesystem::path& game_dir) {
  IniDocument config_ini = IniDocument::load(game_dir / "config.ini");
  std::vector<ProfileSlot> slots;
  for (uint64_t number = 1; number <= kSlotCount; ++number) {
    ProfileSlot slot;
    slot.folder = slot_folder(game_dir, number);
    slot.number = number;
    IniDocument slot_ini = IniDocument::load(slot.folder / "slot.ini");
    if (std::optional<std::string> raw = raw_license_name(slot_ini, config_ini, number)) {
      slot.license_name = sanitize_license_name(*raw);
    }
    read_save_state(slot);
    slots.push_back(std::move(slot));
  }
  return slots;
}

Result<void> delete_slot_save(const std::filesystem::path& game_dir, uint64_t number) {
  std::filesystem::path folder = slot_folder(game_dir, number);
  bool removed_any = false;
  for (const char* name : kSaveFiles) {
    std::filesystem::path file = folder / name;
    if (!platform::is_regular_file(file)) continue;
    if (Result<void> removed = platform::remove_file(file); !removed) return removed;
    removed_any = true;
  }
  if (!removed_any) return fail("Slot " + std::to_string(number) + " is already empty");
  return {};
}

}  // namespace vellomar
