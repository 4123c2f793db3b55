#pragma once

// The texts the PLAY page derives from the settings and the slot list in every frame.

#include <cstdint>
#include <string>
#include <vector>

#include "config/game_config.h"
#include "config/save_slots.h"

namespace vellomar {

// The record of the active slot (a slot number of 0 counts as 1); null when the list has
// no record there.
const ProfileSlot* active_slot_record(const std::vector<ProfileSlot>& slots, uint64_t save_slot);

// The active slot's licence name as one line (one_line_text), or "You (Default)" when it has
// none.
std::string driver_name(const ProfileSlot* active);

// "Save Slot 2 • Empty — New Career • FSR 3.1: Off • 1920x1080 Fullscreen", on one line.
std::string play_summary_line(const GameConfig& config, const std::vector<ProfileSlot>& slots);

}  // namespace vellomar
