#pragma once

// slot.ini, the launcher's own file in each slot folder that holds the slot's licence name.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vellomar {

// "[Slot]", "Id=<number>" and "LicenseName=<name>", each line ended by CR LF.
std::string slot_ini_text(uint64_t number, std::string_view license_name);

// Creates the slot's folder with every missing parent and replaces its slot.ini in one step,
// so an interrupted save never leaves a half-written file. The name is written as given.
// The error text is the system's.
Result<void> write_slot_ini(const std::filesystem::path& game_dir, uint64_t number,
                            std::string_view license_name);

}  // namespace vellomar
