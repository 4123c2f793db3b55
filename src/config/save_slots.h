#pragma once

// The eight save slots: slot 1 is the game's Memcard folder, slots 2 to 8 are Memcard/Slot<n>.
// Each may hold the game's Profile.sav and Profile.ext.sav and the launcher's slot.ini with
// the slot's licence name.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace vellomar {

inline constexpr uint64_t kSlotCount = 8;
inline constexpr size_t kLicenseNameMaxLength = 24;

struct ProfileSlot {
  std::filesystem::path folder;
  std::string license_name;  // cleaned; empty when the slot has none
  std::string label;         // Profile.sav's local last-write time, or the empty-slot text
  uint64_t number = 0;       // 1..8
  uint64_t save_size = 0;    // bytes of Profile.sav; 0 without a save
  bool has_save = false;     // Profile.sav is a regular file

  bool operator==(const ProfileSlot&) const = default;
};

// The label of a slot without a save.
inline constexpr std::string_view kEmptySlotLabel = "Empty \u2014 New Career";

// Builds the slot's folder path without touching the disk: 0 and 1 give Memcard, any other
// number Memcard/Slot<n> (9 is not refused).
std::filesystem::path slot_folder(const std::filesystem::path& game_dir, uint64_t number);

// Printable ASCII only, spaces trimmed from both ends, then cut to 24 characters.
std::string sanitize_license_name(std::string_view name);

// Lists the eight slots, 1 first. Reports nothing and changes nothing on disk.
std::vector<ProfileSlot> scan_save_slots(const std::filesystem::path& game_dir);

// Removes Profile.sav and then Profile.ext.sav of the slot. Fails with the first removal's
// error, or with "Slot <n> is already empty" when neither file was there.
Result<void> delete_slot_save(const std::filesystem::path& game_dir, uint64_t number);

}  // namespace vellomar
