#include "config/slot_duplicate.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include "support/child_process.h"
#include "support/test_support.h"
#include "support/unprivileged.h"

namespace vellomar {
namespace {

using testing::names_in;
using testing::read_text;
using testing::run_with_file_size_limit;
using testing::run_without_privileges;
using testing::TempDir;
using testing::write_text;

// A game folder whose slots 1 and 2 hold saves (slot 2 also Profile.ext.sav) and whose slot 3
// has a licence name and an extra save file left over from an earlier career.
struct GameFolder {
  TempDir dir;
  std::filesystem::path slot(uint64_t number) const { return slot_folder(dir.path(), number); }

  GameFolder() {
    write_text(slot(1) / "Profile.sav", "slot one save");
    write_text(slot(2) / "Profile.sav", std::string("slot two\0save", 13));
    write_text(slot(2) / "Profile.ext.sav", "slot two extra");
    write_text(slot(3) / "slot.ini", "[Slot]\r\nId=3\r\nLicenseName=Kim\r\n");
    write_text(slot(3) / "Profile.ext.sav", "old extra of slot three");
  }
};

std::string outcome(const Result<SlotDuplicate>& duplicated) {
  if (!duplicated) return duplicated.error();
  std::string text = "into " + std::to_string(duplicated->destination);
  if (!duplicated->extra_file_error.empty()) text += ", but " + duplicated->extra_file_error;
  return text;
}

TEST(DuplicateSlotSave, CopiesBothSaveFilesIntoTheFirstEmptySlotAndKeepsItsName) {
  GameFolder game;
  Result<SlotDuplicate> duplicated =
      duplicate_slot_save(game.dir.path(), scan_save_slots(game.dir.path()), 2);
  EXPECT_EQ(outcome(duplicated), "into 3");
  EXPECT_EQ(read_text(game.slot(3) / "Profile.sav"), std::string("slot two\0save", 13));
  EXPECT_EQ(read_text(game.slot(3) / "Profile.ext.sav"), "slot two extra");
  EXPECT_EQ(read_text(game.slot(3) / "slot.ini"), "[Slot]\r\nId=3\r\nLicenseName=Kim\r\n");
  EXPECT_EQ(names_in(game.slot(3)),
            (std::vector<std::string>{"Profile.ext.sav", "Profile.sav", "slot.ini"}));
  EXPECT_EQ(read_text(game.slot(2) / "Profile.sav"), std::string("slot two\0save", 13));

  // Slot 1 has no extra file: the one slot 4 is given must not carry another career's.
  write_text(game.slot(4) / "Profile.ext.sav", "old extra of slot four");
  duplicated = duplicate_slot_save(game.dir.path(), scan_save_slots(game.dir.path()), 1);
  EXPECT_EQ(outcome(duplicated), "into 4");
  EXPECT_EQ(read_text(game.slot(4) / "Profile.sav"), "slot one save");
  EXPECT_EQ(names_in(game.slot(4)), std::vector<std::string>{"Profile.sav"});
}

TEST(DuplicateSlotSave, ReportsEveryFailureAndLeavesTheDestinationWithoutAHalfSave) {
  struct Case {
    const char* name;
    uint64_t source;
    std::function<void(GameFolder&, std::vector<ProfileSlot>&)> arrange;
    std::function<std::string(std::function<std::string()>)> run;
    const char* expected;
    std::vector<std::string> destination_afterwards;  // the names in slot 3's folder
  };
  auto as_is = [](std::function<std::string()> work) { return work(); };
  auto unprivileged = [](std::function<std::string()> work) {
    return run_without_privileges(work);
  };
  auto size_limited = [](std::function<std::string()> work) {
    return run_with_file_size_limit(4096, work);
  };
  const std::vector<std::string> untouched = {"Profile.ext.sav", "slot.ini"};

  const std::vector<Case> cases = {
      {"every slot holds a save", 2,
       [](GameFolder&, auto& slots) {
         for (ProfileSlot& slot : slots)
           slot.has_save = true;
       },
       as_is, "No empty slot available to duplicate into", untouched},
      {"the source is the first empty slot", 3, [](GameFolder&, auto&) {}, as_is,
       "Source and destination slots are the same", untouched},
      {"a file stands where the destination folder must go",
       2,
       [](GameFolder& game, auto&) {
         std::filesystem::remove_all(game.slot(3));
         write_text(game.slot(3), "not a folder");
       },
       as_is,
       "Not a directory (os error 20)",
       {}},
      {"the source's save vanished after the scan", 2,
       [](GameFolder& game, auto&) { std::filesystem::remove(game.slot(2) / "Profile.sav"); },
       as_is, "Slot 2 has no save file to copy", untouched},
      {"the destination folder is made even so",
       2,
       [](GameFolder& game, auto&) {
         std::filesystem::remove_all(game.slot(3));
         std::filesystem::remove(game.slot(2) / "Profile.sav");
       },
       as_is,
       "Slot 2 has no save file to copy",
       {}},
      {"a folder stands where the destination's save must go",
       2,
       [](GameFolder& game, auto&) {
         std::filesystem::create_directory(game.slot(3) / "Profile.sav");
       },
       as_is,
       "Is a directory (os error 21)",
       {"Profile.ext.sav", "Profile.sav", "slot.ini"}},
      {"the source's save cannot be read", 2,
       [](GameFolder& game, auto&) { ::chmod((game.slot(2) / "Profile.sav").c_str(), 0); },
       unprivileged, "Permission denied (os error 13)", untouched},
      {"the destination takes only part of the save", 2,
       [](GameFolder& game, auto&) {
         write_text(game.slot(2) / "Profile.sav", std::string(100000, 's'));
       },
       size_limited, "File too large (os error 27)", untouched},
      // The main save arrives whole, but the extra file cannot follow it: the player is told.
      {"a folder stands where the destination's extra save must go",
       2,
       [](GameFolder& game, auto&) {
         std::filesystem::remove(game.slot(3) / "Profile.ext.sav");
         std::filesystem::create_directory(game.slot(3) / "Profile.ext.sav");
         write_text(game.slot(3) / "Profile.ext.sav" / "keep", "x");
       },
       as_is,
       "into 3, but Profile.ext.sav could not be copied: Is a directory (os error 21)",
       {"Profile.ext.sav", "Profile.sav", "slot.ini"}},
      {"the destination's old extra save cannot be removed",
       1,
       [](GameFolder& game, auto&) {
         std::filesystem::remove(game.slot(3) / "Profile.ext.sav");
         std::filesystem::create_directory(game.slot(3) / "Profile.ext.sav");
         write_text(game.slot(3) / "Profile.ext.sav" / "keep", "x");
       },
       as_is,
       "into 3, but the old Profile.ext.sav could not be removed: Is a directory (os error 21)",
       {"Profile.ext.sav", "Profile.sav", "slot.ini"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameFolder game;
    // Open to the unprivileged child: every folder and file of the game folder.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(game.dir.path()))
      ::chmod(entry.path().c_str(), entry.is_directory() ? 0777 : 0666);
    ::chmod(game.dir.path().c_str(), 0777);
    std::vector<ProfileSlot> slots = scan_save_slots(game.dir.path());
    c.arrange(game, slots);

    std::string result =
        c.run([&] { return outcome(duplicate_slot_save(game.dir.path(), slots, c.source)); });

    EXPECT_EQ(result, c.expected);
    if (std::filesystem::is_directory(game.slot(3))) {
      EXPECT_EQ(names_in(game.slot(3)), c.destination_afterwards);
      if (std::filesystem::is_regular_file(game.slot(3) / "Profile.ext.sav")) {
        EXPECT_EQ(read_text(game.slot(3) / "Profile.ext.sav"), "old extra of slot three");
      }
    }
  }
}

}  // namespace
}  // namespace vellomar
