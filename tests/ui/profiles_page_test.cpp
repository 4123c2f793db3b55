// The PROFILES page driven through headless frames and mouse clicks: the cards and their
// buttons, the four slot actions and the delete confirmation, with the files they touch.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "app_fixture.h"
#include "config/game_config.h"
#include "config/save_slots.h"
#include "page_clicks.h"
#include "page_window.h"

namespace vellomar {
namespace {

using testing::AppFixture;
using testing::click_label;
using testing::click_on_line_of;
using testing::FoundText;
using testing::names_in;
using testing::PageWindow;
using testing::read_text;
using testing::rgb;
using testing::ScreenProbe;
using testing::write_text;

// Slot 1 (active) holds a 2 KiB save and the name Kim, slot 2 a save of 1,023 bytes with its
// extra file, slot 3 only an old extra file and the name Lee; the rest are empty.
struct ProfilesFixture {
  AppFixture fixture;
  std::filesystem::path game = fixture.game;
  std::optional<LauncherApp> app;

  std::filesystem::path slot(uint64_t number) const { return slot_folder(game, number); }

  ProfilesFixture() {
    write_text(slot(1) / "Profile.sav", std::string(2048, '1'));
    write_text(slot(1) / "slot.ini", "[Slot]\r\nId=1\r\nLicenseName=Kim\r\n");
    write_text(slot(2) / "Profile.sav", std::string(1023, '2'));
    write_text(slot(2) / "Profile.ext.sav", "extra of two");
    write_text(slot(3) / "Profile.ext.sav", "old extra of three");
    write_text(slot(3) / "slot.ini", "[Slot]\r\nId=3\r\nLicenseName=Lee\r\n");
    app.emplace(fixture.create());
    FrameContext frame;
    app->apply_worker_message(CheckDone{fail("offline")}, frame);
    app->tab = Tab::PROFILES;
  }
};

// How the card with the heading reads from left to right.
std::string card_line(const ScreenProbe& drawn, std::string_view heading) {
  FoundText mark = drawn.only(heading);
  return drawn.line_between(mark.min.y, mark.max.y);
}

TEST(ProfilesPage, ShowsEachSlotWithTheButtonsItsStateAllows) {
  ProfilesFixture f;
  PageWindow window;
  window.settle(*f.app);
  ScreenProbe drawn;
  const std::vector<ProfileSlot>& slots = f.app->slots;

  FoundText title = drawn.only("MULTI-USER SAVE SLOTS & LICENSE NAMES");
  EXPECT_EQ(title.colour, rgb(0xff8a1c));
  // The description, wrapped below the title.
  std::string description = drawn.line_between(title.max.y + 4, title.max.y + 20);
  EXPECT_TRUE(description.starts_with("Each slot stores its own Profile.sav")) << description;
  for (const testing::FoundGlyph& glyph : drawn.glyphs()) {
    if (glyph.min.y > title.max.y + 4 && glyph.max.y < title.max.y + 20) {
      EXPECT_EQ(glyph.colour, rgb(0xa5b4cd));
    }
  }

  EXPECT_EQ(card_line(drawn, "\u25cf ACTIVE 1"),
            "\u25cf ACTIVE 1 Kim " + slots[0].label + " (2 KB) Rename Duplicate Delete");
  EXPECT_EQ(card_line(drawn, "SLOT 2"),
            "SLOT 2 You (Default) " + slots[1].label + " (0 KB) Use Slot Rename Duplicate Delete");
  EXPECT_EQ(card_line(drawn, "SLOT 3"), "SLOT 3 Lee Empty \u2014 New Career Use Slot Rename");
  EXPECT_EQ(card_line(drawn, "SLOT 8"),
            "SLOT 8 You (Default) Empty \u2014 New Career Use Slot Rename");
  EXPECT_EQ(drawn.only("\u25cf ACTIVE 1").colour, rgb(0xff8a1c));
  EXPECT_EQ(drawn.only("SLOT 2").colour, rgb(0xffffff));
  EXPECT_EQ(drawn.only("Lee").colour, rgb(0x38bdf8));
  EXPECT_EQ(drawn.find(slots[1].label + " (0 KB)").at(0).colour, rgb(0x9baac3));
  // The buttons stand at the right edge of their card, the focused first card orange-edged.
  FoundText delete_one = drawn.find("Delete").at(0);
  EXPECT_GT(delete_one.min.x, 900);
  EXPECT_EQ(drawn.fill_at({title.min.x + 2, drawn.only("Kim").centre().y}), rgb(0x212c40));
  EXPECT_EQ(drawn.fill_at({title.min.x + 2, drawn.only("Lee").centre().y}), rgb(0x161b26));

  // Slot 3 active without a save: Rename alone.
  f.app->game_config.save_slot = 3;
  window.frame(*f.app);
  EXPECT_EQ(card_line(ScreenProbe(), "\u25cf ACTIVE 3"),
            "\u25cf ACTIVE 3 Lee Empty \u2014 New Career Rename");
}

TEST(ProfilesPage, UseSlotSavesAndSaysSoUnlessTheSaveFailed) {
  ProfilesFixture f;
  PageWindow window;
  window.settle(*f.app);
  click_on_line_of(window, *f.app, "SLOT 3", "Use Slot");
  EXPECT_EQ(f.app->game_config.save_slot, 3u);
  EXPECT_EQ(f.app->focus, 2u);
  EXPECT_EQ(f.app->status, "Switched active profile to Save Slot 3");
  EXPECT_FALSE(f.app->status_is_error);
  EXPECT_EQ(load_game_config(f.game).save_slot, 3u);
  EXPECT_TRUE(std::filesystem::exists(f.fixture.dir / "launcher.json"));
  window.frame(*f.app);
  EXPECT_EQ(ScreenProbe().find("\u25cf ACTIVE 3").size(), 1u);

  std::filesystem::permissions(f.game / "config.ini", std::filesystem::perms(0444));
  std::string before = read_text(f.game / "config.ini");
  click_on_line_of(window, *f.app, "SLOT 2", "Use Slot");
  EXPECT_EQ(f.app->game_config.save_slot, 2u);
  EXPECT_EQ(f.app->status, "Failed saving config.ini: " + testing::access_denied_text());
  EXPECT_TRUE(f.app->status_is_error);
  EXPECT_EQ(read_text(f.game / "config.ini"), before);
}

TEST(ProfilesPage, RenameOpensTheEditorWithTheSlotsName) {
  ProfilesFixture f;
  PageWindow window;
  window.settle(*f.app);
  click_on_line_of(window, *f.app, "SLOT 3", "Rename");
  EXPECT_TRUE(f.app->name_editor.open);
  EXPECT_EQ(f.app->name_editor.slot, 3u);
  EXPECT_EQ(f.app->name_editor.buffer, "Lee");
  EXPECT_EQ(f.app->focus, 0u);  // the slot buttons leave the focus alone
}

TEST(ProfilesPage, DuplicateCopiesBothFilesIntoTheFirstEmptySlot) {
  ProfilesFixture f;
  PageWindow window;
  window.settle(*f.app);
  click_on_line_of(window, *f.app, "SLOT 2", "Duplicate");
  EXPECT_EQ(f.app->status, "Copied Slot 2 save into Slot 3");
  EXPECT_FALSE(f.app->status_is_error);
  EXPECT_EQ(read_text(f.slot(3) / "Profile.sav"), std::string(1023, '2'));
  EXPECT_EQ(read_text(f.slot(3) / "Profile.ext.sav"), "extra of two");
  EXPECT_EQ(read_text(f.slot(3) / "slot.ini"), "[Slot]\r\nId=3\r\nLicenseName=Lee\r\n");
  EXPECT_EQ(names_in(f.slot(3)),
            (std::vector<std::string>{"Profile.ext.sav", "Profile.sav", "slot.ini"}));
  EXPECT_TRUE(f.app->slots[2].has_save);  // scanned again
  window.frame(*f.app);
  EXPECT_EQ(card_line(ScreenProbe(), "SLOT 3"),
            "SLOT 3 Lee " + f.app->slots[2].label + " (0 KB) Use Slot Rename Duplicate Delete");

  // Slot 1 has no extra file: slot 4 gets none either.
  write_text(f.slot(4) / "Profile.ext.sav", "old extra of four");
  f.app->slots = scan_save_slots(f.game);
  click_on_line_of(window, *f.app, "\u25cf ACTIVE 1", "Duplicate");
  EXPECT_EQ(f.app->status, "Copied Slot 1 save into Slot 4");
  EXPECT_EQ(names_in(f.slot(4)), std::vector<std::string>{"Profile.sav"});
}

TEST(ProfilesPage, DuplicateShowsEachFailureAsAnError) {
  struct Case {
    const char* name;
    std::function<void(ProfilesFixture&)> arrange;
    bool rescan;  // the page's list learns of the change (else it still shows the old state)
    std::string status;
  };
  const Case cases[] = {
      {"every slot holds a save",
       [](ProfilesFixture& f) {
         for (uint64_t n = 3; n <= 8; ++n)
           write_text(f.slot(n) / "Profile.sav", "save");
       },
       true, "No empty slot available to duplicate into"},
      {"the source's save vanished",
       [](ProfilesFixture& f) { std::filesystem::remove(f.slot(2) / "Profile.sav"); }, false,
       "Slot 2 has no save file to copy"},
      {"a file stands where the destination folder must go",
       [](ProfilesFixture& f) {
         std::filesystem::remove_all(f.slot(3));
         write_text(f.slot(3), "a file");
       },
       false, testing::not_a_directory_text()},
      {"a folder stands where the destination's save must go",
       [](ProfilesFixture& f) { std::filesystem::create_directory(f.slot(3) / "Profile.sav"); },
       true, testing::is_a_directory_text()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProfilesFixture f;
    c.arrange(f);
    if (c.rescan) f.app->slots = scan_save_slots(f.game);
    std::vector<ProfileSlot> before = f.app->slots;
    PageWindow window;
    window.settle(*f.app);
    click_on_line_of(window, *f.app, "SLOT 2", "Duplicate");
    EXPECT_EQ(f.app->status, c.status);
    EXPECT_TRUE(f.app->status_is_error);
    EXPECT_EQ(f.app->slots, before);
    EXPECT_EQ(f.app->game_config.save_slot, 1u);
    EXPECT_FALSE(f.app->name_editor.open);
  }
}

TEST(ProfilesPage, DuplicateWhoseExtraSaveCannotFollowIsAnErrorWithTheCopyShown) {
  ProfilesFixture f;
  std::filesystem::remove(f.slot(3) / "Profile.ext.sav");
  std::filesystem::create_directories(f.slot(3) / "Profile.ext.sav" / "inside");
  PageWindow window;
  window.settle(*f.app);
  click_on_line_of(window, *f.app, "SLOT 2", "Duplicate");
  EXPECT_EQ(f.app->status,
            "Copied Slot 2 save into Slot 3, but Profile.ext.sav could not be copied: " +
                testing::is_a_directory_text());
  EXPECT_TRUE(f.app->status_is_error);
  EXPECT_EQ(read_text(f.slot(3) / "Profile.sav"), std::string(1023, '2'));
  EXPECT_TRUE(f.app->slots[2].has_save);  // the copied main save is listed
}

TEST(ProfilesPage, DeleteAsksFirstAndCancelKeepsTheSave) {
  ProfilesFixture f;
  PageWindow window;
  window.settle(*f.app);
  click_on_line_of(window, *f.app, "SLOT 2", "Delete");
  EXPECT_EQ(f.app->pending_delete, 2u);
  EXPECT_TRUE(std::filesystem::exists(f.slot(2) / "Profile.sav"));
  window.frame(*f.app);
  ScreenProbe drawn;
  drawn.only("CONFIRM DELETE SAVE");
  FoundText question =
      drawn.only("Delete saved progress in Slot 2? This removes Profile.sav permanently.");
  FoundText confirm = drawn.only("Delete (A / Cross)");
  FoundText cancel = drawn.only("Cancel (B / Circle)");
  EXPECT_GT(confirm.min.y, question.max.y);
  EXPECT_GT(cancel.min.x, confirm.max.x);
  EXPECT_NEAR(question.centre().x, 510, 40);  // the window sits in the middle of the screen

  click_label(window, *f.app, "Cancel (B / Circle)");
  EXPECT_FALSE(f.app->pending_delete);
  EXPECT_EQ(read_text(f.slot(2) / "Profile.sav"), std::string(1023, '2'));
  EXPECT_EQ(read_text(f.slot(2) / "Profile.ext.sav"), "extra of two");
  window.frame(*f.app);
  EXPECT_TRUE(ScreenProbe().find("CONFIRM DELETE SAVE").empty());

  click_on_line_of(window, *f.app, "SLOT 2", "Delete");
  click_label(window, *f.app, "Delete (A / Cross)");
  EXPECT_FALSE(f.app->pending_delete);
  EXPECT_EQ(f.app->status, "Deleted save in Slot 2");
  EXPECT_FALSE(f.app->status_is_error);
  EXPECT_TRUE(names_in(f.slot(2)).empty());
  EXPECT_EQ(read_text(f.slot(1) / "Profile.sav"), std::string(2048, '1'));
  EXPECT_FALSE(f.app->slots[1].has_save);
  window.frame(*f.app);
  EXPECT_EQ(card_line(ScreenProbe(), "SLOT 2"),
            "SLOT 2 You (Default) Empty \u2014 New Career Use Slot Rename");
}

TEST(ProfilesPage, ConfirmingTheDeletionOfAVanishedSaveShowsTheErrorWithoutRescanning) {
  ProfilesFixture f;
  PageWindow window;
  window.settle(*f.app);
  click_on_line_of(window, *f.app, "SLOT 2", "Delete");
  std::filesystem::remove(f.slot(2) / "Profile.sav");
  std::filesystem::remove(f.slot(2) / "Profile.ext.sav");
  click_label(window, *f.app, "Delete (A / Cross)");
  EXPECT_FALSE(f.app->pending_delete);
  EXPECT_EQ(f.app->status, "Slot 2 is already empty");
  EXPECT_TRUE(f.app->status_is_error);
  EXPECT_TRUE(f.app->slots[1].has_save);  // the list as it was
}

}  // namespace
}  // namespace vellomar
