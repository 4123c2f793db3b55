// The licence-name editor's state and files, without a window: opening, the on-screen keys,
// and saving into slot.ini and config.ini.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "app_fixture.h"
#include "config/ini_document.h"
#if !defined(_WIN32)
#include "support/unprivileged.h"
#endif
#include "ui/launcher_app.h"

namespace vellomar {
namespace {

using testing::AppFixture;
using testing::names_in;
using testing::read_text;
#if !defined(_WIN32)
using testing::run_without_privileges;
#endif
using testing::write_text;

// slot.ini text exactly as the saver writes it, with CRLF line ends, so file contents can be
// compared byte for byte.
std::string slot_ini(uint64_t number, const std::string& name) {
  return "[Slot]\r\nId=" + std::to_string(number) + "\r\nLicenseName=" + name + "\r\n";
}

// get returns an optional, so an absent key (nullopt) differs from a key present with an empty
// value.
std::optional<std::string> config_key(const AppFixture& fixture, const std::string& section,
                                      const std::string& key) {
  return IniDocument::load(fixture.game / "config.ini").get(section, key);
}

// Slot 0 opens with slot 1's stored name but keeps 0 as the editor's slot. Slots 2 and 9, which
// have no file, open empty.
TEST(OpenNameEditor, StartsFromTheSlotsStoredNameOnTheLetterRowWithShiftOn) {
  AppFixture fixture;
  write_text(fixture.game / "Memcard/slot.ini", slot_ini(1, "Ada"));
  write_text(fixture.game / "Memcard/Slot3/slot.ini", slot_ini(3, "Kim Lee"));
  LauncherApp app = fixture.create();
  struct Case {
    uint64_t slot;
    std::string buffer;
  };
  const Case cases[] = {{3, "Kim Lee"}, {1, "Ada"}, {0, "Ada"}, {2, ""}, {9, ""}};
  for (const Case& c : cases) {
    // Stale buffer, position and shift before each open, so each open must reset all of them.
    app.name_editor = NameEditor{.buffer = "left over", .row = 4, .column = 3, .shift = false};
    app.open_name_editor(c.slot);
    EXPECT_EQ(app.name_editor.buffer, c.buffer) << c.slot;
    EXPECT_EQ(app.name_editor.slot, c.slot);
    EXPECT_EQ(app.name_editor.row, 1u);
    EXPECT_EQ(app.name_editor.column, 0u);
    EXPECT_TRUE(app.name_editor.open);
    EXPECT_TRUE(app.name_editor.shift);
  }
}

TEST(KeyboardKey, EditsTheBufferAndShiftStaysOnAfterALetter) {
  AppFixture fixture;
  LauncherApp app = fixture.create();
  app.open_name_editor(2);
  for (const char* key : {"K", "I", "M", "SPACE", "SHIFT", "L", "E", "E", "-", "7", "DEL"})
    app.keyboard_key(key);
  EXPECT_EQ(app.name_editor.buffer, "KIM lee-");
  EXPECT_FALSE(app.name_editor.shift);
  app.keyboard_key("SHIFT");
  app.keyboard_key("Q");
  app.keyboard_key("Q");
  EXPECT_EQ(app.name_editor.buffer, "KIM lee-QQ");
  EXPECT_TRUE(app.name_editor.shift);

  // The buffer is already 25 bytes, so B and SPACE are refused. DEL removes the whole two-byte
  // character, leaving 23 bytes. B then fits at 24 bytes, and C is refused.
  app.name_editor.buffer = std::string(23, 'a') + "\u00e9";  // 25 bytes
  app.keyboard_key("B");
  app.keyboard_key("SPACE");
  EXPECT_EQ(app.name_editor.buffer, std::string(23, 'a') + "\u00e9");
  app.keyboard_key("DEL");
  EXPECT_EQ(app.name_editor.buffer, std::string(23, 'a'));
  app.keyboard_key("B");
  app.keyboard_key("C");
  EXPECT_EQ(app.name_editor.buffer, std::string(23, 'a') + "B");

  // CLEAR empties the buffer, DEL on an empty buffer is a no-op, and neither one closes the
  // editor.
  app.keyboard_key("CLEAR");
  EXPECT_EQ(app.name_editor.buffer, "");
  app.keyboard_key("DEL");
  EXPECT_EQ(app.name_editor.buffer, "");
  EXPECT_TRUE(app.name_editor.open);
  // names_in lists the game folder; an empty list shows no file was created while typing.
  EXPECT_TRUE(names_in(fixture.game).empty()) << "typing touched the disk";
}

// CANCEL closes the editor but keeps the buffer's text, and leaves the record, the status and both
// files as they were, with no extra file in the slot folder.
TEST(KeyboardKey, CancelClosesAndTouchesNothing) {
  AppFixture fixture;
  write_text(fixture.game / "Memcard/Slot2/slot.ini", slot_ini(2, "Bo"));
  write_text(fixture.game / "config.ini", "[Profile]\r\nSlot2Name=Bo\r\n");
  LauncherApp app = fixture.create();
  app.open_name_editor(2);
  app.keyboard_key("CLEAR");
  app.keyboard_key("Z");
  const std::string status = app.status;
  app.keyboard_key("CANCEL");
  EXPECT_FALSE(app.name_editor.open);
  EXPECT_EQ(app.name_editor.buffer, "Z");
  EXPECT_EQ(app.slots[1].license_name, "Bo");
  EXPECT_EQ(app.status, status);
  EXPECT_EQ(read_text(fixture.game / "Memcard/Slot2/slot.ini"), slot_ini(2, "Bo"));
  EXPECT_EQ(read_text(fixture.game / "config.ini"), "[Profile]\r\nSlot2Name=Bo\r\n");
  EXPECT_EQ(names_in(fixture.game / "Memcard/Slot2"), std::vector<std::string>{"slot.ini"});
}

// Saving trims spaces, drops non-ASCII characters without putting a space in their place ("Café
// Racer" becomes "Caf Racer") and cuts to 24 characters. It then writes slot.ini, the in-memory
// record and config.ini's SlotNName key.
TEST(SaveLicenseName, WritesSlotIniAndConfigIniAndTheRecord) {
  struct Case {
    uint64_t slot;
    std::string typed;  // buffer before saving
    std::string saved;  // the cleaned name
    std::filesystem::path file;
    std::string status;
  };
  const Case cases[] = {
      {3, "  Kim Lee ", "Kim Lee", "Memcard/Slot3/slot.ini",
       "Slot 3 license name set to 'Kim Lee'"},
      // Slot 1 is the Memcard folder itself.
      {1, "Caf\u00e9 Racer", "Caf Racer", "Memcard/slot.ini",
       "Slot 1 license name set to 'Caf Racer'"},
      {8, std::string(30, 'x'), std::string(24, 'x'), "Memcard/Slot8/slot.ini",
       "Slot 8 license name set to '" + std::string(24, 'x') + "'"},
  };
  for (const Case& c : cases) {
    AppFixture fixture;
    LauncherApp app = fixture.create();
    // Set beforehand so the test can show a successful save clears it.
    app.status_is_error = true;
    app.open_name_editor(c.slot);
    app.name_editor.buffer = c.typed;
    app.keyboard_key("SAVE");
    EXPECT_FALSE(app.name_editor.open);
    EXPECT_EQ(app.name_editor.buffer, c.typed) << "the buffer keeps its text";
    EXPECT_EQ(app.status, c.status);
    EXPECT_FALSE(app.status_is_error);
    EXPECT_EQ(read_text(fixture.game / c.file), slot_ini(c.slot, c.saved));
    EXPECT_EQ(app.slots[c.slot - 1].license_name, c.saved);
    EXPECT_EQ(config_key(fixture, "Profile", "Slot" + std::to_string(c.slot) + "Name"), c.saved);
    // The active slot is 1, so config.ini's own licence name follows slot 1 only.
    EXPECT_EQ(config_key(fixture, "Profile", "LicenseName"), c.slot == 1 ? c.saved : std::string());
  }
}

// An empty buffer still saves: LicenseName is written empty, and the status says the name was
// reset rather than set.
TEST(SaveLicenseName, ClearThenSaveResetsTheNameToTheDefault) {
  AppFixture fixture;
  write_text(fixture.game / "Memcard/Slot4/slot.ini", slot_ini(4, "Rider"));
  LauncherApp app = fixture.create();
  ASSERT_EQ(app.slots[3].license_name, "Rider");
  app.open_name_editor(4);
  app.keyboard_key("CLEAR");
  app.keyboard_key("SAVE");
  EXPECT_EQ(app.status, "Slot 4 license name reset to default");
  EXPECT_FALSE(app.status_is_error);
  EXPECT_EQ(read_text(fixture.game / "Memcard/Slot4/slot.ini"), slot_ini(4, ""));
  EXPECT_EQ(app.slots[3].license_name, "");
  EXPECT_EQ(config_key(fixture, "Profile", "Slot4Name"), "");
}

#if !defined(_WIN32)  // a folder only root may write, tried as another user
// Slot2 is made read-only (0555) while its parents are opened to everyone, so an unprivileged run
// can reach the folder but not write in it. The mode goes back to 0755 afterwards so the fixture
// can remove it.
TEST(SaveLicenseName, ASlotFolderThatCannotBeWrittenReportsTheErrorAndChangesNothing) {
  AppFixture fixture;
  write_text(fixture.game / "Memcard/Slot2/slot.ini", slot_ini(2, "Bo"));
  // Readable and enterable by everyone, writable by nobody but root.
  for (const std::filesystem::path& folder :
       {fixture.dir.path(), fixture.game, fixture.game / "Memcard"})
    ::chmod(folder.c_str(), 0777);
  ::chmod((fixture.game / "Memcard/Slot2").c_str(), 0555);
  LauncherApp app = fixture.create();
  app.open_name_editor(2);
  app.name_editor.buffer = "Changed";

  // The closure runs the save without privileges and returns its outcome as one string, because
  // the state is read inside that run.
  std::string outcome = run_without_privileges([&] {
    app.save_license_name();
    return app.status + (app.status_is_error ? " [error]" : "") +
           (app.name_editor.open ? " [open]" : "") + " record=" + app.slots[1].license_name;
  });
  ::chmod((fixture.game / "Memcard/Slot2").c_str(), 0755);
  // No " [open]" in the outcome: the editor closes even when the save fails, and the record keeps
  // "Bo".
  EXPECT_EQ(outcome,
            "Failed saving license name: Permission denied (os error 13) [error] record=Bo");
  EXPECT_EQ(read_text(fixture.game / "Memcard/Slot2/slot.ini"), slot_ini(2, "Bo"));
  EXPECT_EQ(names_in(fixture.game / "Memcard/Slot2"), std::vector<std::string>{"slot.ini"});
  // The failure on slot.ini stops the save before config.ini is written.
  EXPECT_FALSE(std::filesystem::exists(fixture.game / "config.ini"));
}
#endif

TEST(SaveLicenseName, SomethingInTheWayOfTheFolderOrTheFileIsReported) {
  struct Case {
    std::function<void(const std::filesystem::path& game)> block;
    uint64_t slot;
    std::string status;
  };
  const Case cases[] = {
      {[](const std::filesystem::path& game) { write_text(game / "Memcard", "a file"); }, 5,
       "Failed saving license name: " + testing::not_a_directory_text()},
      {[](const std::filesystem::path& game) {
         std::filesystem::create_directories(game / "Memcard/Slot6/slot.ini");
       },
       6, "Failed saving license name: " + testing::is_a_directory_text()},
  };
  for (const Case& c : cases) {
    AppFixture fixture;
    c.block(fixture.game);
    LauncherApp app = fixture.create();
    app.open_name_editor(c.slot);
    app.name_editor.buffer = "Ada";
    app.keyboard_key("SAVE");
    EXPECT_EQ(app.status, c.status);
    EXPECT_TRUE(app.status_is_error);
    EXPECT_FALSE(app.name_editor.open);
    EXPECT_EQ(app.slots[c.slot - 1].license_name, "");
    EXPECT_FALSE(std::filesystem::exists(fixture.game / "config.ini"));
  }
}

// slot.ini is written before config.ini: with config.ini read-only, the slot file and the record
// change, while the error names config.ini and its text stays as it was.
TEST(SaveLicenseName, AConfigIniThatCannotBeWrittenIsReportedAfterSlotIniWasSaved) {
  AppFixture fixture;
  write_text(fixture.game / "config.ini", "[Profile]\r\nSaveSlot=1\r\n");
  std::filesystem::permissions(fixture.game / "config.ini", std::filesystem::perms(0444));
  LauncherApp app = fixture.create();
  app.open_name_editor(2);
  app.name_editor.buffer = "Bo";
  app.save_license_name();
  EXPECT_EQ(app.status, "Failed saving config.ini: " + testing::access_denied_text());
  EXPECT_TRUE(app.status_is_error);
  EXPECT_FALSE(app.name_editor.open);
  EXPECT_EQ(read_text(fixture.game / "Memcard/Slot2/slot.ini"), slot_ini(2, "Bo"));
  EXPECT_EQ(app.slots[1].license_name, "Bo");
  EXPECT_EQ(read_text(fixture.game / "config.ini"), "[Profile]\r\nSaveSlot=1\r\n");
}

}  // namespace
}  // namespace vellomar
