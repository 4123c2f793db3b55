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
  // Declared before game, so game is initialised from an already built fixture; the member order
  // matters here.
  AppFixture fixture;
  std::filesystem::path game = fixture.game;
  // Optional, so the app is created only in the constructor body, after the slot files exist.
  std::optional<LauncherApp> app;

  std::filesystem::path slot(uint64_t number) const { return slot_folder(game, number); }

  ProfilesFixture() {
    // 2,048 bytes show as (2 KB) and 1,023 as (0 KB): the size is printed in whole KiB, rounded
    // down.
    write_text(slot(1) / "Profile.sav", std::string(2048, '1'));
    write_text(slot(1) / "slot.ini", "[Slot]\r\nId=1\r\nLicenseName=Kim\r\n");
    write_text(slot(2) / "Profile.sav", std::string(1023, '2'));
    write_text(slot(2) / "Profile.ext.sav", "extra of two");
    // Slot 3 has no Profile.sav, so despite its extra file it counts as empty and offers neither
    // Duplicate nor Delete.
    write_text(slot(3) / "Profile.ext.sav", "old extra of three");
    write_text(slot(3) / "slot.ini", "[Slot]\r\nId=3\r\nLicenseName=Lee\r\n");
    app.emplace(fixture.create());
    FrameContext frame;
    // Ending the start check offline leaves the app idle before the page is drawn.
    app->apply_worker_message(CheckDone{fail("offline")}, frame);
    app->tab = Tab::PROFILES;
  }
};

// How the card with the heading reads from left to right.
std::string card_line(const ScreenProbe& drawn, std::string_view heading) {
  // only() requires the heading to be drawn exactly once.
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
  // Every glyph wholly inside that band must use the description colour.
  for (const testing::FoundGlyph& glyph : drawn.glyphs()) {
    if (glyph.min.y > title.max.y + 4 && glyph.max.y < title.max.y + 20) {
      EXPECT_EQ(glyph.colour, rgb(0xa5b4cd));
    }
  }

  // The active card has no Use Slot; save labels are taken from the app's scan rather than written
  // out.
  EXPECT_EQ(card_line(drawn, "\u25cf ACTIVE 1"),
            "\u25cf ACTIVE 1 Kim " + slots[0].label + " (2 KB) Rename Duplicate Delete");
  EXPECT_EQ(card_line(drawn, "SLOT 2"),
            "SLOT 2 You (Default) " + slots[1].label + " (0 KB) Use Slot Rename Duplicate Delete");
  // Slot 3 has no save, so only Use Slot and Rename remain.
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
  // Two pixels inside the left edge, at each card's row, samples the card fill, so the focused
  // first card and an unfocused one differ.
  EXPECT_EQ(drawn.fill_at({title.min.x + 2, drawn.only("Kim").centre().y}), rgb(0x212c40));
  EXPECT_EQ(drawn.fill_at({title.min.x + 2, drawn.only("Lee").centre().y}), rgb(0x161b26));

  // Slot 3 active without a save: Rename alone.
  f.app->game_config.save_slot = 3;
  // Slot 3 is now active and has no save, so Use Slot, Duplicate and Delete are all gone.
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
  // Use Slot moves focus to row 2 and, unlike the PLAY stepper, also writes launcher.json and
  // reports the switch.
  EXPECT_EQ(f.app->focus, 2u);
  EXPECT_EQ(f.app->status, "Switched active profile to Save Slot 3");
  EXPECT_FALSE(f.app->status_is_error);
  EXPECT_EQ(load_game_config(f.game).save_slot, 3u);
  EXPECT_TRUE(std::filesystem::exists(f.fixture.dir / "launcher.json"));
  window.frame(*f.app);
  EXPECT_EQ(ScreenProbe().find("\u25cf ACTIVE 3").size(), 1u);

  // With config.ini read-only the switch still happens in memory, but the status becomes the save
  // error and the file stays unchanged.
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
  // The editor opens for the clicked slot with its current name in the buffer.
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
  // Slot 3 is the first without a Profile.sav, so it is the target even though it holds an extra
  // file and a name.
  EXPECT_EQ(f.app->status, "Copied Slot 2 save into Slot 3");
  EXPECT_FALSE(f.app->status_is_error);
  EXPECT_EQ(read_text(f.slot(3) / "Profile.sav"), std::string(1023, '2'));
  EXPECT_EQ(read_text(f.slot(3) / "Profile.ext.sav"), "extra of two");
  // Only the save files are copied: slot 3 keeps its own slot.ini, and its old extra file is
  // overwritten.
  EXPECT_EQ(read_text(f.slot(3) / "slot.ini"), "[Slot]\r\nId=3\r\nLicenseName=Lee\r\n");
  EXPECT_EQ(names_in(f.slot(3)),
            (std::vector<std::string>{"Profile.ext.sav", "Profile.sav", "slot.ini"}));
  EXPECT_TRUE(f.app->slots[2].has_save);  // scanned again
  window.frame(*f.app);
  EXPECT_EQ(card_line(ScreenProbe(), "SLOT 3"),
            "SLOT 3 Lee " + f.app->slots[2].label + " (0 KB) Use Slot Rename Duplicate Delete");

  // Slot 1 has no extra file: slot 4 gets none either.
  write_text(f.slot(4) / "Profile.ext.sav", "old extra of four");
  // The list is reread after an extra file is planted in slot 4, which still counts as empty.
  f.app->slots = scan_save_slots(f.game);
  click_on_line_of(window, *f.app, "\u25cf ACTIVE 1", "Duplicate");
  EXPECT_EQ(f.app->status, "Copied Slot 1 save into Slot 4");
  // Slot 3 is now taken, so slot 4 is the target; since slot 1 has no extra file, slot 4's old one
  // is removed.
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
         // Slots 3 to 8 get a save, so with 1 and 2 already saved, no slot is empty.
         for (uint64_t n = 3; n <= 8; ++n)
           write_text(f.slot(n) / "Profile.sav", "save");
       },
       true, "No empty slot available to duplicate into"},
      {"the source's save vanished",
       [](ProfilesFixture& f) { std::filesystem::remove(f.slot(2) / "Profile.sav"); }, false,
       "Slot 2 has no save file to copy"},
      {"a file stands where the destination folder must go",
       [](ProfilesFixture& f) {
         // Slot 3's folder is replaced by a plain file, so the copy cannot create its destination.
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
    // Without a rescan the list still shows the state from before arrange, so the click reaches
    // the copy, which then fails.
    if (c.rescan) f.app->slots = scan_save_slots(f.game);
    std::vector<ProfileSlot> before = f.app->slots;
    PageWindow window;
    window.settle(*f.app);
    click_on_line_of(window, *f.app, "SLOT 2", "Duplicate");
    EXPECT_EQ(f.app->status, c.status);
    EXPECT_TRUE(f.app->status_is_error);
    // A failed duplicate rescans nothing and leaves the active slot and the name editor alone.
    EXPECT_EQ(f.app->slots, before);
    EXPECT_EQ(f.app->game_config.save_slot, 1u);
    EXPECT_FALSE(f.app->name_editor.open);
  }
}

TEST(ProfilesPage, DuplicateWhoseExtraSaveCannotFollowIsAnErrorWithTheCopyShown) {
  ProfilesFixture f;
  // A non-empty folder stands where slot 3's extra save must go, so the main save copies but the
  // extra one fails.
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
  // pending_delete holds the slot number; nothing is removed until the deletion is confirmed.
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
  // Cancel clears the request, and both files of slot 2 stay.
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
  // Confirming removes both save files of slot 2, which leaves its folder empty, while slot 1 is
  // untouched.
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
  // The files are removed after the dialog opened, so the list still says slot 2 has a save.
  std::filesystem::remove(f.slot(2) / "Profile.sav");
  std::filesystem::remove(f.slot(2) / "Profile.ext.sav");
  click_label(window, *f.app, "Delete (A / Cross)");
  EXPECT_FALSE(f.app->pending_delete);
  EXPECT_EQ(f.app->status, "Slot 2 is already empty");
  EXPECT_TRUE(f.app->status_is_error);
  EXPECT_TRUE(f.app->slots[1].has_save);  // the list as it was
}

// A slot card's items as drawn on its line: each text's characters (spaces are not drawn) and
// the box around them, found by colour, and the box around its buttons' fill.
struct CardItems {
  std::string heading, name, save;
  // Each box starts inverted, so the first Add sets it outright; a box left this way means no
  // glyph of that colour was found.
  ImRect heading_box{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
  ImRect name_box = heading_box;
  ImRect save_box = heading_box;
  // Empty when no button fill is found in the card's band.
  std::optional<ImRect> buttons;
};

CardItems card_items(const ScreenProbe& drawn, std::string_view heading) {
  // A glyph counts for this card when its middle lies within 8 pixels of the heading's middle.
  const FoundText mark = drawn.only(heading);
  const float middle = mark.centre().y;
  CardItems items;
  for (const testing::FoundGlyph& glyph : drawn.glyphs()) {
    const float y = (glyph.min.y + glyph.max.y) / 2;
    if (y < middle - 8 || y > middle + 8) continue;
    std::pair<std::string*, ImRect*> item;
    // Text colour alone decides which item a glyph belongs to; the heading is checked for two
    // colours because the active heading has its own.
    if (glyph.colour == rgb(0x38bdf8)) {
      item = {&items.name, &items.name_box};
    } else if (glyph.colour == rgb(0x9baac3)) {
      item = {&items.save, &items.save_box};
    } else if (glyph.colour == rgb(0xffffff) || glyph.colour == rgb(0xff8a1c)) {
      item = {&items.heading, &items.heading_box};
    } else {
      continue;  // a button's caption
    }
    char utf8[5];
    *item.first += ImTextCharToUtf8(utf8, glyph.codepoint);
    item.second->Add(ImRect(glyph.min, glyph.max));
  }
  // The buttons' box is where the fill colour appears within 14 pixels of the heading's middle.
  items.buttons = drawn.fill_box(rgb(0x3C3C3C), middle - 14, middle + 14);
  return items;
}

std::string without_spaces(std::string text) {
  // Drawn text has no space glyphs, so expected texts lose their spaces before comparison.
  std::erase(text, ' ');
  return text;
}

TEST(ProfilesPage, NothingOnASlotCardOverlapsAndALongNameIsCutWithItsWholeTextUnderTheMouse) {
  // The empty name falls back to the default driver name. The 24 wide letters, the spaced name and
  // the mixed name test different truncation widths.
  const std::string names[] = {
      "", "Kim", std::string(24, 'W'), "WWWWWWWWWWW WWWWWWWWWWWW", "Andr Ng Q_-7 Long Name X",
  };
  // Two window sizes are used; the smaller one forces cuts that the larger one may not need.
  for (const ImVec2 size : {ImVec2(840, 560), ImVec2(1020, 680)}) {
    ProfilesFixture f;
    PageWindow window(size);
    for (const std::string& name : names) {
      SCOPED_TRACE(::testing::Message() << size.x << "x" << size.y << " '" << name << "'");
      // Every slot gets the same name, so all three cards checked show it.
      for (ProfileSlot& slot : f.app->slots)
        slot.license_name = name;
      // The mouse is moved away first, so no tooltip from the previous name stays over the cards.
      window.move_mouse_away(*f.app);
      window.settle(*f.app);
      const ScreenProbe drawn;
      // Active with a save, with a save and all four buttons, and without a save.
      const struct {
        const char* heading;
        std::string save;
      } cards[] = {{"\u25cf ACTIVE 1", f.app->slots[0].label + " (2 KB)"},
                   {"SLOT 2", f.app->slots[1].label + " (0 KB)"},
                   {"SLOT 3", "Empty \u2014 New Career"}};
      for (const auto& card : cards) {
        SCOPED_TRACE(card.heading);
        const CardItems items = card_items(drawn, card.heading);
        EXPECT_EQ(items.heading, without_spaces(card.heading));
        EXPECT_EQ(items.save, without_spaces(card.save));
        ASSERT_TRUE(items.buttons);
        // Heading, name, save text and buttons must follow each other from left to right with no
        // overlap.
        EXPECT_LT(items.heading_box.Max.x, items.name_box.Min.x);
        EXPECT_LT(items.name_box.Max.x, items.save_box.Min.x);
        EXPECT_LT(items.save_box.Max.x, items.buttons->Min.x);
        // The whole name, or a start of it followed by "...".
        const std::string whole = without_spaces(name.empty() ? "You (Default)" : name);
        // A cut name is a prefix of the whole name, without spaces, followed by three dots.
        if (items.name != whole) {
          ASSERT_TRUE(items.name.ends_with("...")) << items.name;
          EXPECT_TRUE(whole.starts_with(items.name.substr(0, items.name.size() - 3))) << items.name;
        }
      }
      // Under the mouse a cut name shows whole, in a tooltip.
      const CardItems second = card_items(drawn, "SLOT 2");
      if (second.name.ends_with("...")) {
        // Hovering the middle of the second card's cut name and settling again opens the tooltip.
        ImGui::GetIO().MousePos = second.name_box.GetCenter();
        window.settle(*f.app);
        // ImGui names the first tooltip window ##Tooltip_00.
        const ImGuiWindow* tooltip = ImGui::FindWindowByName("##Tooltip_00");
        ASSERT_TRUE(tooltip != nullptr && tooltip->Active);
        const std::vector<FoundText> whole = ScreenProbe().find(name);
        // Exactly one full copy of the name must lie inside the tooltip's rectangle.
        EXPECT_EQ(std::count_if(whole.begin(), whole.end(),
                                [&](const FoundText& found) {
                                  return tooltip->Rect().Contains(ImRect(found.min, found.max));
                                }),
                  1);
      } else if (size.x == 840) {
        // In the smallest window 24 wide letters do not fit beside four buttons: the cut is
        // tried there.
        EXPECT_NE(name, std::string(24, 'W'));
      }
    }
  }
}

}  // namespace
}  // namespace vellomar
