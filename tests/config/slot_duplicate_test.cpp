#include "config/slot_duplicate.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/slot_ini.h"
#include "support/durable_step_log.h"

#if defined(_WIN32)
#include "platform/os_error.h"
#include "support/held_files.h"
#else
#include "support/child_process.h"
#include "support/unprivileged.h"
#endif
#include "support/test_support.h"

namespace vellomar {
namespace {

using testing::access_denied_text;
using testing::is_a_directory_text;
using testing::names_in;
using testing::not_a_directory_text;
using testing::read_text;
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

// An extra save file left at the destination is removed even as a link that leads nowhere:
// the name is looked at, not what it points to.
TEST(DuplicateSlotSave, RemovesADanglingLinkInPlaceOfTheDestinationsExtraFile) {
#if defined(_WIN32)
  GTEST_SKIP() << "Wine cannot make symbolic links";
#endif
  GameFolder game;
  std::filesystem::remove(game.slot(3) / "Profile.ext.sav");
  std::filesystem::create_symlink(game.dir / "gone.sav", game.slot(3) / "Profile.ext.sav");
  Result<SlotDuplicate> duplicated =
      duplicate_slot_save(game.dir.path(), scan_save_slots(game.dir.path()), 1);
  EXPECT_EQ(outcome(duplicated), "into 3");
  EXPECT_EQ(names_in(game.slot(3)), (std::vector<std::string>{"Profile.sav", "slot.ini"}));
}

TEST(DuplicateSlotSave, ReportsEveryFailureAndLeavesTheDestinationWithoutAHalfSave) {
  // Whatever another program keeps open until the duplicate is over.
  std::vector<std::shared_ptr<void>> held;
  struct Case {
    const char* name;
    uint64_t source;
    std::function<void(GameFolder&, std::vector<ProfileSlot>&)> arrange;
    std::function<std::string(std::function<std::string()>)> run;
    std::string expected;
    std::vector<std::string> destination_afterwards;  // the names in slot 3's folder
  };
  auto as_is = [](std::function<std::string()> work) { return work(); };
  const std::vector<std::string> untouched = {"Profile.ext.sav", "slot.ini"};

  std::vector<Case> cases = {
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
       not_a_directory_text(),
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
       is_a_directory_text(),
       {"Profile.ext.sav", "Profile.sav", "slot.ini"}},
      // The main save arrives whole, but the extra file cannot follow it: the player is told.
      {"a folder stands where the destination's extra save must go",
       2,
       [](GameFolder& game, auto&) {
         std::filesystem::remove(game.slot(3) / "Profile.ext.sav");
         std::filesystem::create_directory(game.slot(3) / "Profile.ext.sav");
         write_text(game.slot(3) / "Profile.ext.sav" / "keep", "x");
       },
       as_is,
       "into 3, but Profile.ext.sav could not be copied: " + is_a_directory_text(),
       {"Profile.ext.sav", "Profile.sav", "slot.ini"}},
      {"the destination's old extra save cannot be removed",
       1,
       [](GameFolder& game, auto&) {
         std::filesystem::remove(game.slot(3) / "Profile.ext.sav");
         std::filesystem::create_directory(game.slot(3) / "Profile.ext.sav");
         write_text(game.slot(3) / "Profile.ext.sav" / "keep", "x");
       },
       as_is,
       "into 3, but the old Profile.ext.sav could not be removed: " + is_a_directory_text(),
       {"Profile.ext.sav", "Profile.sav", "slot.ini"}},
  };
#if defined(_WIN32)
  cases.insert(
      cases.end(),
      {
          {"another program holds the source's save open without sharing", 2,
           [&](GameFolder& game, auto&) {
             held.push_back(std::make_shared<testing::FileHeldOpen>(game.slot(2) / "Profile.sav"));
           },
           as_is, platform::os_error_text(32), untouched},  // ERROR_SHARING_VIOLATION
          // The game keeps its saves open while it runs; Windows refuses to replace an open file.
          {"the game holds the destination's old extra save open",
           2,
           [&](GameFolder& game, auto&) {
             held.push_back(
                 std::make_shared<testing::FileHeldOpen>(game.slot(3) / "Profile.ext.sav"));
           },
           as_is,
           "into 3, but Profile.ext.sav could not be copied: " + access_denied_text(),
           {"Profile.ext.sav", "Profile.sav", "slot.ini"}},
      });
#else
  // POSIX only: Windows has no permission bits a test could take from itself and no file-size
  // limit; its form of a save that cannot be read is the Windows case above.
  cases.insert(cases.end(), {
                                {"the source's save cannot be read", 2,
                                 [](GameFolder& game, auto&) {
                                   std::filesystem::permissions(game.slot(2) / "Profile.sav",
                                                                std::filesystem::perms::none);
                                 },
                                 testing::run_without_privileges, access_denied_text(), untouched},
                                {"the destination takes only part of the save", 2,
                                 [](GameFolder& game, auto&) {
                                   write_text(game.slot(2) / "Profile.sav",
                                              std::string(100000, 's'));
                                 },
                                 [](std::function<std::string()> work) {
                                   return testing::run_with_file_size_limit(4096, work);
                                 },
                                 "File too large (os error 27)", untouched},
                            });
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GameFolder game;
    // Open to the unprivileged child: every folder and file of the game folder.
    using std::filesystem::perms;
    const perms open_file = perms::owner_read | perms::owner_write | perms::group_read |
                            perms::group_write | perms::others_read | perms::others_write;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(game.dir.path()))
      std::filesystem::permissions(entry.path(), entry.is_directory() ? perms::all : open_file);
    std::filesystem::permissions(game.dir.path(), perms::all);
    std::vector<ProfileSlot> slots = scan_save_slots(game.dir.path());
    c.arrange(game, slots);

    std::string result =
        c.run([&] { return outcome(duplicate_slot_save(game.dir.path(), slots, c.source)); });
    held.clear();

    EXPECT_EQ(result, c.expected);
    if (std::filesystem::is_directory(game.slot(3))) {
      EXPECT_EQ(names_in(game.slot(3)), c.destination_afterwards);
      if (std::filesystem::is_regular_file(game.slot(3) / "Profile.ext.sav")) {
        EXPECT_EQ(read_text(game.slot(3) / "Profile.ext.sav"), "old extra of slot three");
      }
    }
  }
}

// A save into a slot folder that is not there yet: the folders made for it are on disk before
// the save's own bytes, or a power cut could take the new folder, and the save in it, away
// after the save said it was done.
TEST(SavesIntoANewSlotFolder, FlushTheFoldersHoldingTheNewOnesFirst) {
  struct Case {
    const char* name;
    bool memcard_exists;
    std::function<Result<void>(const std::filesystem::path&)> save;
    std::vector<std::string> flushed_first;  // relative to the game folder, outermost first
  };
  const Case cases[] = {
      {"licence name of slot 1 in a game folder without saves",
       false,
       [](const std::filesystem::path& game) { return write_slot_ini(game, 1, "Ann"); },
       {"."}},
      {"licence name of slot 5",
       true,
       [](const std::filesystem::path& game) { return write_slot_ini(game, 5, "Ann"); },
       {"Memcard"}},
      {"duplicate of slot 1 into slot 2",
       true,
       [](const std::filesystem::path& game) -> Result<void> {
         Result<SlotDuplicate> done = duplicate_slot_save(game, scan_save_slots(game), 1);
         if (!done) return fail(done.error());
         return {};
       },
       {"Memcard"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.memcard_exists) write_text(slot_folder(dir.path(), 1) / "Profile.sav", "slot one");
    testing::DurableStepLog log;
    Result<void> saved = c.save(dir.path());
    ASSERT_TRUE(saved) << saved.error();
    std::vector<platform::DurableStepNote> notes = log.notes();
    ASSERT_GT(notes.size(), c.flushed_first.size());
    for (size_t i = 0; i < c.flushed_first.size(); ++i) {
      EXPECT_EQ(notes[i].step, platform::DurableStep::kFolderFlushed) << i;
      EXPECT_EQ(std::filesystem::relative(notes[i].path, dir.path()),
                std::filesystem::path(c.flushed_first[i]))
          << i;
    }
    EXPECT_EQ(notes[c.flushed_first.size()].step, platform::DurableStep::kFileFlushed);
  }
}

}  // namespace
}  // namespace vellomar
