// The PLAY page's summary line and driver name for the states the page can meet.

#include "ui/play_summary.h"

#include <gtest/gtest.h>

namespace vellomar {
namespace {

// Eight records numbered 1 to 8, each labelled with the empty-slot label and without a save.
std::vector<ProfileSlot> eight_slots() {
  std::vector<ProfileSlot> slots;
  for (uint64_t n = 1; n <= 8; ++n)
    slots.push_back({.label = std::string(kEmptySlotLabel), .number = n});
  return slots;
}

TEST(PlaySummary, NamesTheSlotItsSaveTheUpscalerAndTheDisplay) {
  std::vector<ProfileSlot> slots = eight_slots();
  // Index 2 holds slot 3: a save with a label, a size and a license name.
  slots[2] = {.license_name = "Kim",
              .label = "2024-03-07 21:05",
              .number = 3,
              .save_size = 9,
              .has_save = true};
  struct Case {
    uint64_t save_slot;
    int32_t fsr_mode;
    bool fullscreen;
    std::vector<ProfileSlot> slots;
    std::string line;
    std::string driver;
  };
  // Each fsr_mode number is checked against the text the summary prints for it; the display size
  // is 2560x1440 in every case.
  const Case cases[] = {
      {3, 3, false, slots,
       "Save Slot 3 \u2022 Saved (2024-03-07 21:05) \u2022 FSR 3.1: Balanced (1.7x) \u2022 "
       "2560x1440 Windowed",
       "Kim"},
      {2, 7, true, slots,
       "Save Slot 2 \u2022 Empty \u2014 New Career \u2022 FSR 3.1: Off \u2022 2560x1440 "
       "Fullscreen",
       "You (Default)"},
      // A slot number of 0 stands for slot 1; one without a record has no save text.
      {0, 5, true, slots,
       "Save Slot 0 \u2022 Empty \u2014 New Career \u2022 FSR 3.1: Ultra Perf (3.0x) \u2022 "
       "2560x1440 Fullscreen",
       "You (Default)"},
      {4,
       1,
       true,
       {},
       "Save Slot 4 \u2022  \u2022 FSR 3.1: Native AA (1.0x) \u2022 2560x1440 Fullscreen",
       "You (Default)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    GameConfig config;
    config.save_slot = c.save_slot;
    config.fsr_mode = c.fsr_mode;
    config.fullscreen = c.fullscreen;
    config.width = 2560;
    config.height = 1440;
    // The slot number is printed as configured, 0 included. With an empty list the save text is
    // blank, which leaves two spaces between bullets.
    EXPECT_EQ(play_summary_line(config, c.slots), c.line);
    // driver_name falls back to "You (Default)" when the active record has no name or no record is
    // found.
    EXPECT_EQ(driver_name(active_slot_record(c.slots, c.save_slot)), c.driver);
  }
}

}  // namespace
}  // namespace vellomar
