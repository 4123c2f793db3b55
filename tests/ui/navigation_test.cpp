// Applying navigation actions to the window's state: the pages, the on-screen keyboard and a
// pending deletion, with the files the actions write checked on disk.

#include "ui/navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_fixture.h"
#include "config/game_config.h"
#include "config/launcher_prefs.h"
#include "config/save_slots.h"
#include "support/fake_game.h"

namespace vellomar {
namespace {

using testing::AppFixture;
using testing::read_text;
using testing::write_text;
using A = NavAction;

// A window whose start-up check has ended (offline), so nothing is busy.
LauncherApp idle_app(AppFixture& fixture) {
  // Ends the start-up check through the app's own message path with an offline failure, so busy is
  // cleared just as a real frame would clear it.
  LauncherApp app = fixture.create();
  FrameContext frame;
  app.apply_worker_message(CheckDone{fail("offline")}, frame);
  return app;
}

// This overload lets the caller inspect the frame afterwards, for close_requested or for the
// gamepad events left in it.
void apply(LauncherApp& app, const NavActions& actions, FrameContext& frame) {
  apply_navigation_actions(app, actions, frame);
}

void apply(LauncherApp& app, const NavActions& actions) {
  FrameContext frame;
  apply_navigation_actions(app, actions, frame);
}

// Gamepad actions are listed before keyboard ones. Applied in order, NextTab from PLAY lands on
// PROFILES with focus 0, and Down then moves the focus to 1.
TEST(GatherNavigationActions, TakesTheGamepadsFirstThenTheKeyboards) {
  AppFixture fixture;
  LauncherApp app = idle_app(fixture);
  app.gamepad.context = GamepadContext::with_pads({{4, "Couch Pad", true}});
  FrameContext frame;
  frame.gamepad_events = {{.kind = GamepadEvent::Kind::ButtonPressed,
                           .pad = 4,
                           .button = GamepadButton::RightShoulder}};
  frame.key_presses = {Key::ArrowDown};
  NavActions actions = gather_navigation_actions(app, frame);
  EXPECT_EQ(actions, (NavActions{A::NextTab, A::Down}));
  apply(app, actions, frame);
  EXPECT_EQ(app.tab, Tab::PROFILES);
  EXPECT_EQ(app.focus, 1u);

  // Without a gamepad context the pad's events are not read; the keyboard works as usual.
  app.gamepad.context.reset();
  // With no gamepad context the pad's event is neither turned into an action nor removed from the
  // frame. PageUp gives PrevTab, and Q adds nothing.
  frame.gamepad_events = {
      {.kind = GamepadEvent::Kind::ButtonPressed, .pad = 4, .button = GamepadButton::South}};
  frame.key_presses = {Key::PageUp, Key::Q};
  EXPECT_EQ(gather_navigation_actions(app, frame), NavActions{A::PrevTab});
  EXPECT_EQ(frame.gamepad_events.size(), 1u);
}

// From the wrap cases: PLAY has rows 0..4, PROFILES 0..7, SETTINGS 0..14 and UPDATES 0..2, and Up
// and Down wrap at both ends. Tab steps wrap round the four pages and reset the focus to 0. Back
// does nothing on PLAY and returns to PLAY row 0 elsewhere.
TEST(PageNavigation, MovesTheFocusAndStepsThePages) {
  struct Case {
    Tab tab;
    uint64_t focus;
    NavActions actions;
    Tab expected_tab;
    uint64_t expected_focus;
  };
  const Case cases[] = {
      {Tab::PLAY, 0, {A::Down, A::Down}, Tab::PLAY, 2},
      {Tab::PLAY, 0, {A::Up}, Tab::PLAY, 4},
      {Tab::PLAY, 4, {A::Down}, Tab::PLAY, 0},
      {Tab::PROFILES, 0, {A::Up}, Tab::PROFILES, 7},
      {Tab::PROFILES, 7, {A::Down}, Tab::PROFILES, 0},
      {Tab::SETTINGS, 14, {A::Down}, Tab::SETTINGS, 0},
      {Tab::SETTINGS, 0, {A::Up}, Tab::SETTINGS, 14},
      {Tab::UPDATES, 0, {A::Up}, Tab::UPDATES, 2},
      {Tab::PLAY, 3, {A::PrevTab}, Tab::UPDATES, 0},
      {Tab::UPDATES, 2, {A::NextTab}, Tab::PLAY, 0},
      {Tab::PROFILES, 5, {A::NextTab}, Tab::SETTINGS, 0},
      {Tab::SETTINGS, 5, {A::PrevTab}, Tab::PROFILES, 0},
      {Tab::PLAY, 2, {A::Back}, Tab::PLAY, 2},
      {Tab::SETTINGS, 5, {A::Back}, Tab::PLAY, 0},
      {Tab::UPDATES, 1, {A::Back}, Tab::PLAY, 0},
      // Each action sees the state the one before left.
      {Tab::PLAY, 0, {A::NextTab, A::Up, A::Up, A::NextTab, A::Down}, Tab::SETTINGS, 1},
  };
  // One app serves every case, which is possible because each case sets tab and focus itself.
  AppFixture fixture;
  LauncherApp app = idle_app(fixture);
  for (const Case& c : cases) {
    app.tab = c.tab;
    app.focus = c.focus;
    apply(app, c.actions);
    EXPECT_EQ(app.tab, c.expected_tab) << int(c.tab) << "/" << c.focus;
    EXPECT_EQ(app.focus, c.expected_focus) << int(c.tab) << "/" << c.focus;
  }
  // None of this touched the disk.
  EXPECT_FALSE(std::filesystem::exists(fixture.game / "config.ini"));
  EXPECT_FALSE(std::filesystem::exists(fixture.dir / "launcher.json"));
}

// The area is 63 px with lines of 12.5 px, so five whole lines show and a step is four lines (50
// px). Reaching max_offset = 25000 - 63 = 24937 therefore takes about 499 steps.
TEST(NotesNavigation, HeldDownPagesThroughTwoThousandLinesOfTheSmallestAreaWithinTwentySeconds) {
  AppFixture fixture;
  LauncherApp app = idle_app(fixture);
  app.tab = Tab::UPDATES;
  app.focus = kNotesStop;
  // 2,000 lines in an area of five, as the smallest window shows them while a download runs.
  const float line = 12.5f;
  app.notes_view = {.is_stop = true,
                    .offset = 0,
                    .max_offset = 2000 * line - 63,
                    .height = 63,
                    .line_height = line};
  // The app reads time from this injected clock, so each loop turn advances time by exactly 33 ms.
  const platform::MonotonicInstant start{std::chrono::seconds(5)};
  int ms = 0;
  app.monotonic_clock = [&] { return start + std::chrono::milliseconds(ms); };
  app.gamepad.context = GamepadContext::with_pads({{4, "Couch Pad", true}});
  FrameContext frame;
  frame.gamepad_events = {
      {.kind = GamepadEvent::Kind::ButtonPressed, .pad = 4, .button = GamepadButton::DPadDown}};

  // D-pad down held, a frame every 33 ms as the window repaints: a page less a line at once,
  // the next after the first delay, then one in every frame, until Down at the end leaves the
  // notes for Check Now.
  std::vector<int> steps;
  // The loop ends when Down carries the focus off the notes, or after a minute of simulated time.
  for (; app.focus == kNotesStop && ms < 60000; ms += 33) {
    const float before = app.notes_view.offset;
    apply(app, gather_navigation_actions(app, frame), frame);
    if (app.notes_view.offset != before) {
      EXPECT_EQ(app.notes_view.scroll_to, app.notes_view.offset);
      if (app.notes_view.offset < app.notes_view.max_offset) {
        // Every step short of the end moves exactly four lines; only the last one may be shorter,
        // clamped at max_offset.
        EXPECT_EQ(app.notes_view.offset - before, 4 * line);
      }
      steps.push_back(ms);
    }
    // Cleared as the frame's drawing would clear it, so each new step has to set scroll_to again.
    app.notes_view.scroll_to.reset();  // the frame's drawing took it
  }
  ASSERT_GE(steps.size(), 4u);
  // First step at 0 ms, the second after the 363 ms first delay, then one per 33 ms frame. About
  // 499 steps therefore end near 363 + 497 * 33 ≈ 16.8 s.
  EXPECT_EQ(std::vector<int>(steps.begin(), steps.begin() + 4),
            (std::vector<int>{0, 363, 396, 429}));
  EXPECT_EQ(app.notes_view.offset, app.notes_view.max_offset);
  EXPECT_EQ(app.focus, 0u);
  EXPECT_LT(ms, 20000);

  // On the rows the held direction repeats at its usual pace again.
  const int left_notes = ms;
  // After leaving the notes the held direction starts its repeat again, so focus 0 moves to 1 only
  // after at least 120 ms.
  for (; app.focus == 0 && ms < left_notes + 1000; ms += 33)
    apply(app, gather_navigation_actions(app, frame), frame);
  EXPECT_EQ(app.focus, 1u);
  EXPECT_GE(ms - left_notes, 120);
}

// A 100 px area of 12.5 px lines shows eight lines, so a step is seven lines, 87.5 px. The notes
// stop sits between the direct-boot row (2) and Check Now (0) in the cycle, and only when is_stop
// is true.
TEST(NotesNavigation, EnteringLeavingAndWhatTheOtherActionsDoThere) {
  struct Case {
    const char* name;
    bool is_stop;
    float offset;  // of at most 1000
    uint64_t focus;
    NavActions actions;
    uint64_t expected_focus;
    float expected_offset;
  };
  const Case cases[] = {
      {"Up from Check Now enters them", true, 0, 0, {A::Up}, kNotesStop, 0},
      {"Down from the direct-boot box wraps round to them",
       true,
       500,
       2,
       {A::Down},
       kNotesStop,
       500},
      {"Up at their top wraps round to the direct-boot box", true, 0, kNotesStop, {A::Up}, 2, 0},
      {"Down at their end goes on to Check Now", true, 1000, kNotesStop, {A::Down}, 0, 1000},
      {"Down and Up scroll by their height less a line",
       true,
       0,
       kNotesStop,
       {A::Down, A::Down, A::Up},
       kNotesStop,
       87.5f},
      {"the last step stops at the end", true, 950, kNotesStop, {A::Down}, kNotesStop, 1000},
      {"steps land on a line's top whatever the rounding left",
       true,
       87,
       kNotesStop,
       {A::Down},
       kNotesStop,
       175},
      {"Left, Right and Select do nothing there",
       true,
       100,
       kNotesStop,
       {A::Left, A::Right, A::Select},
       kNotesStop,
       100},
      {"notes that fit are no stop", false, 0, 0, {A::Up}, 2, 0},
      {"nor after the direct-boot box", false, 0, 2, {A::Down}, 0, 0},
  };
  AppFixture fixture;
  LauncherApp app = idle_app(fixture);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app.tab = Tab::UPDATES;
    app.focus = c.focus;
    // An area of eight lines.
    app.notes_view = {.is_stop = c.is_stop,
                      .offset = c.offset,
                      .max_offset = 1000,
                      .height = 100,
                      .line_height = 12.5f};
    apply(app, c.actions);
    EXPECT_EQ(app.focus, c.expected_focus);
    EXPECT_EQ(app.notes_view.offset, c.expected_offset);
    // Every action here asks the page to scroll the focus into view, whether or not it moved.
    EXPECT_TRUE(app.reveal_focus);
  }
  // Back and the tab keys leave the notes and the page as everywhere.
  app.focus = kNotesStop;
  apply(app, {A::NextTab});
  EXPECT_EQ(app.tab, Tab::PLAY);
  EXPECT_EQ(app.focus, 0u);
  app.tab = Tab::UPDATES;
  app.focus = kNotesStop;
  apply(app, {A::Back});
  EXPECT_EQ(app.tab, Tab::PLAY);
  EXPECT_FALSE(std::filesystem::exists(fixture.dir / "launcher.json"));
}

// Each case runs prepare, one action, then check. Tab and focus must be unchanged afterwards,
// because row actions never move the page.
TEST(PageNavigation, SelectAndTheStepsRunTheFocusedRowsAction) {
  struct Case {
    std::string name;
    Tab tab;
    uint64_t focus;
    NavAction action;
    std::function<void(LauncherApp&)> prepare;
    std::function<void(AppFixture&, LauncherApp&)> check;
  };
  // Reads launcher.json back, to show a toggle reached the disk and not just memory.
  auto prefs_on_disk = [](AppFixture& f) { return load_launcher_prefs(f.dir / "launcher.json"); };
  const Case cases[] = {
      {"PLAY slot row: Select steps slot 8 to 1 and rewrites config.ini", Tab::PLAY, 1, A::Select,
       [](LauncherApp& app) { app.game_config.save_slot = 8; },
       [](AppFixture& f, LauncherApp& app) {
         // Select on the slot row steps forward and wraps from 8 to 1. It writes config.ini but
         // not launcher.json.
         EXPECT_EQ(app.game_config.save_slot, 1u);
         EXPECT_EQ(load_game_config(f.game).save_slot, 1u);
         EXPECT_FALSE(std::filesystem::exists(f.dir / "launcher.json"));
       }},
      {"PLAY slot row: Left steps back", Tab::PLAY, 1, A::Left,
       [](LauncherApp& app) { app.game_config.save_slot = 1; },
       [](AppFixture& f, LauncherApp& app) {
         // Left steps back and wraps from 1 to 8.
         EXPECT_EQ(app.game_config.save_slot, 8u);
         EXPECT_EQ(load_game_config(f.game).save_slot, 8u);
       }},
      {"PLAY name row: Select opens the editor for the active slot", Tab::PLAY, 2, A::Select,
       [](LauncherApp& app) {
         app.game_config.save_slot = 3;
         app.slots[2].license_name = "Rider";
       },
       [](AppFixture&, LauncherApp& app) {
         EXPECT_TRUE(app.name_editor.open);
         EXPECT_EQ(app.name_editor.slot, 3u);
         EXPECT_EQ(app.name_editor.buffer, "Rider");
       }},
      {"PLAY auto-update row: Select toggles and writes launcher.json", Tab::PLAY, 3, A::Select,
       [](LauncherApp& app) { app.prefs.auto_update = false; },
       [&](AppFixture& f, LauncherApp& app) {
         EXPECT_TRUE(app.prefs.auto_update);
         EXPECT_TRUE(prefs_on_disk(f).auto_update);
         EXPECT_FALSE(std::filesystem::exists(f.game / "config.ini"));
       }},
      {"PLAY video row: Select toggles and writes launcher.json", Tab::PLAY, 4, A::Select,
       [](LauncherApp& app) { app.prefs.skip_videos = false; },
       [&](AppFixture& f, LauncherApp& app) {
         EXPECT_TRUE(app.prefs.skip_videos);
         EXPECT_TRUE(prefs_on_disk(f).skip_videos);
       }},
      {"PROFILES: Select makes the focused slot active and saves", Tab::PROFILES, 4, A::Select,
       nullptr,
       [](AppFixture& f, LauncherApp& app) {
         // Choosing a slot on PROFILES writes config.ini and launcher.json and reports the slot.
         EXPECT_EQ(app.game_config.save_slot, 5u);
         EXPECT_EQ(load_game_config(f.game).save_slot, 5u);
         EXPECT_TRUE(std::filesystem::exists(f.dir / "launcher.json"));
         EXPECT_EQ(app.status, "Selected Save Slot 5");
         EXPECT_FALSE(app.status_is_error);
       }},
      {"PROFILES: Left and Right do nothing", Tab::PROFILES, 4, A::Right, nullptr,
       [](AppFixture& f, LauncherApp& app) {
         EXPECT_EQ(app.game_config.save_slot, 1u);
         EXPECT_FALSE(std::filesystem::exists(f.game / "config.ini"));
       }},
      {"SETTINGS: Select steps the row up and saves", Tab::SETTINGS, 1, A::Select,
       [](LauncherApp& app) { app.game_config.fsr_sharpness = 50; },
       [](AppFixture& f, LauncherApp& app) {
         // The step here is 10: sharpness goes from 50 to 60.
         EXPECT_EQ(app.game_config.fsr_sharpness, 60);
         EXPECT_EQ(load_game_config(f.game).fsr_sharpness, 60);
         EXPECT_EQ(app.status, "Settings saved to config.ini");
       }},
      {"SETTINGS: Left steps the row down and saves", Tab::SETTINGS, 0, A::Left,
       [](LauncherApp& app) { app.game_config.fsr_mode = 0; },
       [](AppFixture& f, LauncherApp& app) {
         // Left from mode 0 wraps to 5, and the new value is saved at once.
         EXPECT_EQ(app.game_config.fsr_mode, 5);
         EXPECT_EQ(load_game_config(f.game).fsr_mode, 5);
       }},
      {"UPDATES check row: Select starts a check", Tab::UPDATES, 0, A::Select, nullptr,
       [](AppFixture& f, LauncherApp& app) {
         EXPECT_TRUE(app.busy);
         // The count includes the start-up check's body, recorded when the app was created.
         EXPECT_EQ(f.threads->bodies.size(), 2u);  // the start-up check and this one
       }},
      {"UPDATES install row: Select without a known check starts one", Tab::UPDATES, 1, A::Select,
       nullptr,
       [](AppFixture& f, LauncherApp& app) {
         EXPECT_TRUE(app.busy);
         // The install row with no known check starts a check, not a download.
         EXPECT_EQ(app.running_job, WorkerJob::Check);
         EXPECT_EQ(f.threads->bodies.size(), 2u);
       }},
      {"UPDATES direct-boot row: Select toggles and writes launcher.json", Tab::UPDATES, 2,
       A::Select, nullptr,
       [&](AppFixture& f, LauncherApp& app) {
         EXPECT_TRUE(app.prefs.skip_launcher);
         EXPECT_TRUE(prefs_on_disk(f).skip_launcher);
       }},
      {"UPDATES direct-boot row: Left toggles too", Tab::UPDATES, 2, A::Left, nullptr,
       [&](AppFixture& f, LauncherApp& app) {
         EXPECT_TRUE(app.prefs.skip_launcher);
         EXPECT_TRUE(prefs_on_disk(f).skip_launcher);
       }},
      {"PLAY: Edit opens the editor for the active slot", Tab::PLAY, 0, A::Edit,
       [](LauncherApp& app) { app.game_config.save_slot = 6; },
       [](AppFixture&, LauncherApp& app) {
         EXPECT_TRUE(app.name_editor.open);
         EXPECT_EQ(app.name_editor.slot, 6u);
       }},
      {"PROFILES: Edit opens the editor for the focused slot", Tab::PROFILES, 5, A::Edit,
       [](LauncherApp& app) { app.slots[5].license_name = "Six"; },
       [](AppFixture&, LauncherApp& app) {
         EXPECT_TRUE(app.name_editor.open);
         EXPECT_EQ(app.name_editor.slot, 6u);
         EXPECT_EQ(app.name_editor.buffer, "Six");
         EXPECT_EQ(app.name_editor.row, 1u);
         EXPECT_EQ(app.name_editor.column, 0u);
       }},
      {"SETTINGS: Edit saves", Tab::SETTINGS, 3, A::Edit, nullptr,
       [](AppFixture& f, LauncherApp& app) {
         EXPECT_TRUE(std::filesystem::exists(f.game / "config.ini"));
         EXPECT_TRUE(std::filesystem::exists(f.dir / "launcher.json"));
         EXPECT_EQ(app.status, "Settings saved to config.ini");
         // Edit on SETTINGS only saves; no row's value is stepped.
         EXPECT_EQ(app.game_config.width, 1920);  // nothing stepped
       }},
      {"UPDATES: Edit starts a check", Tab::UPDATES, 2, A::Edit, nullptr,
       [](AppFixture& f, LauncherApp& app) {
         EXPECT_TRUE(app.busy);
         EXPECT_EQ(f.threads->bodies.size(), 2u);
         // Edit on UPDATES starts a check even on the direct-boot row, and does not toggle that
         // row.
         EXPECT_FALSE(app.prefs.skip_launcher);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture fixture;
    LauncherApp app = idle_app(fixture);
    app.tab = c.tab;
    app.focus = c.focus;
    if (c.prepare) c.prepare(app);
    apply(app, {c.action});
    c.check(fixture, app);
    EXPECT_EQ(app.tab, c.tab);
    EXPECT_EQ(app.focus, c.focus);
  }
}

// With config.ini read-only, Select still chooses slot 3 in memory, but the save error replaces
// the "Selected" status and the file keeps slot 1.
TEST(PageNavigation, SelectOnProfilesKeepsTheSaveErrorInsteadOfClaimingTheSlot) {
  AppFixture fixture;
  write_text(fixture.game / "config.ini", "[Profile]\r\nSaveSlot=1\r\n");
  std::filesystem::permissions(fixture.game / "config.ini", std::filesystem::perms(0444));
  LauncherApp app = idle_app(fixture);
  app.tab = Tab::PROFILES;
  app.focus = 2;
  apply(app, {A::Select});
  EXPECT_EQ(app.game_config.save_slot, 3u);  // chosen in memory
  EXPECT_EQ(app.status, "Failed saving config.ini: " + testing::access_denied_text());
  EXPECT_TRUE(app.status_is_error);
  EXPECT_EQ(read_text(fixture.game / "config.ini"), "[Profile]\r\nSaveSlot=1\r\n");
}

TEST(PageNavigation, PlayStartAndSelectOnThePlayButtonStartTheGame) {
  // Three routes to starting the game: Play, Start, or Down then Up back onto row 0 and Select.
  // Each saves config.ini first and then asks the frame to close the window.
  for (NavActions actions :
       {NavActions{A::Play}, NavActions{A::Start}, NavActions{A::Down, A::Up, A::Select}}) {
    AppFixture fixture;
    testing::install_fake_game(fixture.game);
    LauncherApp app = idle_app(fixture);
    FrameContext frame;
    apply(app, actions, frame);
    EXPECT_TRUE(frame.close_requested);
    EXPECT_EQ(app.status, "Settings saved to config.ini");
    EXPECT_TRUE(std::filesystem::exists(fixture.game / "config.ini"));
  }
}

// While the start-up check runs, Play and Start neither close the window nor save.
TEST(PageNavigation, PlayDoesNothingWhileAJobRuns) {
  AppFixture fixture;
  testing::install_fake_game(fixture.game);
  LauncherApp app = fixture.create();  // its start-up check still runs
  ASSERT_TRUE(app.busy);
  FrameContext frame;
  apply(app, {A::Play, A::Start}, frame);
  EXPECT_FALSE(frame.close_requested);
  EXPECT_FALSE(std::filesystem::exists(fixture.game / "config.ini"));
}

// The on-screen keyboard: rows of 10, 10, 10, 10 and 4 keys.
TEST(OnScreenKeyboardNavigation, MovesAroundTheKeysWithWrapAndColumnClamp) {
  struct Case {
    uint64_t row;
    uint64_t column;
    NavAction action;
    uint64_t expected_row;
    uint64_t expected_column;
  };
  // Down from row 3, column 9 is clamped to column 3, the last of row 4's keys. Up from row 0
  // wraps to row 4, also clamped. Left and Right wrap within a row, at four keys in row 4.
  const Case cases[] = {
      {3, 9, A::Down, 4, 3},  // the last of row 4's four keys
      {3, 2, A::Down, 4, 2}, {4, 3, A::Down, 0, 3},  {0, 0, A::Up, 4, 0},    {0, 7, A::Up, 4, 3},
      {4, 2, A::Up, 3, 2},   {1, 5, A::Up, 0, 5},    {1, 0, A::Left, 1, 9},  {1, 9, A::Right, 1, 0},
      {4, 0, A::Left, 4, 3}, {4, 3, A::Right, 4, 0}, {2, 4, A::Right, 2, 5},
  };
  AppFixture fixture;
  LauncherApp app = idle_app(fixture);
  app.open_name_editor(1);
  for (const Case& c : cases) {
    app.name_editor.row = c.row;
    app.name_editor.column = c.column;
    apply(app, {c.action});
    EXPECT_EQ(app.name_editor.row, c.expected_row) << c.row << "," << c.column;
    EXPECT_EQ(app.name_editor.column, c.expected_column) << c.row << "," << c.column;
  }
  // Keyboard movement leaves the page's tab and focus alone and keeps the editor open.
  EXPECT_TRUE(app.name_editor.open);
  EXPECT_EQ(app.tab, Tab::PLAY);
  EXPECT_EQ(app.focus, 0u);
}

TEST(OnScreenKeyboardNavigation, PressesDeletesCancelsAndSaves) {
  AppFixture fixture;
  LauncherApp app = idle_app(fixture);
  app.tab = Tab::PROFILES;
  app.focus = 1;
  // PROFILES focus 1 is slot 2; the editor opens on row 1, column 0, which is Q.
  apply(app, {A::Edit});  // the editor for slot 2, on the Q key
  ASSERT_TRUE(app.name_editor.open);

  // Q, then W typed in small letters after SHIFT (row 4, column 0).
  apply(app, {A::Select, A::Down, A::Down, A::Down, A::Select, A::Up, A::Up, A::Up, A::Right,
              A::Select});
  EXPECT_EQ(app.name_editor.buffer, "Qw");
  EXPECT_FALSE(app.name_editor.shift);

  // Play and the tab steps mean nothing here; Edit deletes one whole character.
  app.name_editor.buffer = "Ab\u00e9";
  // Play and the tab steps are ignored while the editor is open, and Edit removes the two-byte
  // character whole.
  apply(app, {A::Play, A::PrevTab, A::NextTab, A::Edit});
  EXPECT_EQ(app.name_editor.buffer, "Ab");
  EXPECT_EQ(app.tab, Tab::PROFILES);
  EXPECT_TRUE(app.name_editor.open);
  // Two Edits empty "Ab"; the third finds nothing left and does nothing.
  apply(app, {A::Edit, A::Edit, A::Edit});
  EXPECT_EQ(app.name_editor.buffer, "");

  // Back closes without saving.
  app.name_editor.buffer = "Nobody";
  // Back closes the editor without saving: the record stays empty and no slot.ini is created.
  apply(app, {A::Back});
  EXPECT_FALSE(app.name_editor.open);
  EXPECT_EQ(app.slots[1].license_name, "");
  EXPECT_FALSE(std::filesystem::exists(slot_folder(fixture.game, 2) / "slot.ini"));
  EXPECT_EQ(app.tab, Tab::PROFILES);  // Back went to the editor, not to the page

  // Start saves the typed name.
  apply(app, {A::Edit});
  app.name_editor.buffer = "Rider";
  // Start saves the typed name to slot.ini and the record, and closes the editor.
  apply(app, {A::Start});
  EXPECT_FALSE(app.name_editor.open);
  EXPECT_EQ(app.slots[1].license_name, "Rider");
  EXPECT_EQ(read_text(slot_folder(fixture.game, 2) / "slot.ini"),
            "[Slot]\r\nId=2\r\nLicenseName=Rider\r\n");
  EXPECT_EQ(app.status, "Slot 2 license name set to 'Rider'");
}

// While a deletion is pending every action but Select and Back is ignored, including Play and
// Start, which would otherwise close the window.
TEST(DeleteConfirmationNavigation, OnlySelectAndBackAnswerIt) {
  auto with_save = [](AppFixture& fixture, uint64_t slot) {
    std::filesystem::create_directories(slot_folder(fixture.game, slot));
    write_text(slot_folder(fixture.game, slot) / "Profile.sav", "progress");
  };
  AppFixture fixture;
  testing::install_fake_game(fixture.game);
  with_save(fixture, 4);
  LauncherApp app = idle_app(fixture);
  app.tab = Tab::PROFILES;
  app.focus = 3;
  app.pending_delete = 4;

  FrameContext frame;
  apply(app,
        {A::Up, A::Down, A::Left, A::Right, A::Edit, A::Play, A::PrevTab, A::NextTab, A::Start},
        frame);
  EXPECT_EQ(app.pending_delete, 4u);
  EXPECT_FALSE(frame.close_requested);
  EXPECT_EQ(app.tab, Tab::PROFILES);
  EXPECT_EQ(app.focus, 3u);
  EXPECT_FALSE(app.name_editor.open);
  EXPECT_TRUE(std::filesystem::exists(slot_folder(fixture.game, 4) / "Profile.sav"));

  // Back cancels the deletion and keeps the save file; the page stays on PROFILES.
  apply(app, {A::Back});
  EXPECT_FALSE(app.pending_delete);
  EXPECT_TRUE(std::filesystem::exists(slot_folder(fixture.game, 4) / "Profile.sav"));
  EXPECT_EQ(app.tab, Tab::PROFILES);  // Back answered the dialog only

  // Select confirms; the actions after it go to the page again.
  app.pending_delete = 4;
  // Select deletes the save and updates has_save and the status. The Down that follows is handled
  // by the page again, moving the focus from 3 to 4.
  apply(app, {A::Select, A::Down});
  EXPECT_FALSE(app.pending_delete);
  EXPECT_FALSE(std::filesystem::exists(slot_folder(fixture.game, 4) / "Profile.sav"));
  EXPECT_EQ(app.status, "Deleted save in Slot 4");
  EXPECT_FALSE(app.slots[3].has_save);
  EXPECT_EQ(app.focus, 4u);
}

// A pending deletion takes actions before an open editor: the first Back only cancels the
// deletion, and the second Back closes the editor.
TEST(DeleteConfirmationNavigation, WinsOverAnOpenEditor) {
  AppFixture fixture;
  LauncherApp app = idle_app(fixture);
  app.open_name_editor(2);
  app.pending_delete = 2;
  apply(app, {A::Back});
  EXPECT_FALSE(app.pending_delete);
  EXPECT_TRUE(app.name_editor.open);
  apply(app, {A::Back});
  EXPECT_FALSE(app.name_editor.open);
}

}  // namespace
}  // namespace vellomar
