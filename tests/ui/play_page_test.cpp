// The PLAY page driven through headless frames and mouse clicks: what it shows, the slot
// stepper, the two launcher.json switches, and PLAY itself with a recording stand-in game.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "app_fixture.h"
#include "config/game_config.h"
#include "config/launcher_prefs.h"
#include "config/save_slots.h"
#include "page_clicks.h"
#include "page_window.h"
#include "support/fake_game.h"
#include "support/test_server.h"

namespace vellomar {
namespace {

using testing::AppFixture;
using testing::click_label;
using testing::click_on_line_of;
using testing::FoundText;
using testing::install_fake_game;
using testing::PageWindow;
using testing::read_text;
using testing::recorded_game_run;
using testing::rgb;
using testing::ScreenProbe;
using testing::update_check;
using testing::write_text;

// The window after its start check has ended: offline, or with the given result.
LauncherApp idle_app(AppFixture& fixture, std::optional<UpdateCheck> check = std::nullopt,
                     const std::function<void(AppStartArgs&)>& change = {}) {
  // The change callback is handed to fixture.create, so a test can alter the start arguments
  // (slot, extra arguments, prefs) before the app is built.
  LauncherApp app = fixture.create(change);
  FrameContext frame;
  if (check) {
    // Delivering CheckDone by hand ends the start check on this thread. A freshly created app is
    // busy, and PLAY does nothing while busy, as the busy-launch test below shows.
    app.apply_worker_message(CheckDone{std::move(*check)}, frame);
  } else {
    // Without a given result the check fails as offline, so no update is known and PLAY goes
    // straight to the launch.
    app.apply_worker_message(CheckDone{fail("offline")}, frame);
  }
  return app;
}

// What the stand-in game recorded, once it has run (it is not waited for by the launcher).
std::optional<testing::GameRun> wait_for_game_run(const std::filesystem::path& game) {
  // Polls up to 400 times at 25 ms, about ten seconds, and stops at the first record. The
  // assignment in the loop condition keeps the last lookup, so an empty optional means nothing was
  // recorded in time.
  std::optional<testing::GameRun> run;
  for (int i = 0; i < 400 && !(run = recorded_game_run(game)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  return run;
}

// Where the check box of a switch row is: right of its value word, as the row lays it out.
ImVec2 checkbox_right_of(const FoundText& word) {
  // ImGui makes a check box a square as wide as the frame height, so half of that past the spacing
  // hits its middle. With the word ending at x = 600, spacing 8 and frame height 20, the click
  // lands at x = 618.
  return {word.max.x + ImGui::GetStyle().ItemSpacing.x + ImGui::GetFrameHeight() / 2,
          word.centre().y};
}

TEST(PlayPage, SummarisesTheActiveSlotTheSettingsAndTheRuntime) {
  // No config.ini exists, so the summary shows the default display. Slot 2 has no record, so the
  // driver is the default name and the save text reads as empty.
  AppFixture fixture;
  // No config.ini: the default settings, with slot 2 from the command line.
  LauncherApp app =
      idle_app(fixture, std::nullopt, [](AppStartArgs& args) { args.cli_save_slot = 2; });
  PageWindow window;
  window.settle(app);
  window.frame(app);
  ScreenProbe drawn;

  FoundText heading = drawn.only("ACTIVE DRIVER: You (Default)");
  EXPECT_EQ(heading.colour, rgb(0xffffff));
  FoundText summary = drawn.only(
      "Save Slot 2 \u2022 Empty \u2014 New Career \u2022 FSR 3.1: Off \u2022 1920x1080 "
      "Fullscreen");
  EXPECT_EQ(summary.colour, rgb(0xaab9d2));
  EXPECT_GT(summary.min.y, heading.max.y);
  FoundText runtime = drawn.only("Runtime: not installed");
  EXPECT_EQ(runtime.colour, rgb(0x38bdf8));
  EXPECT_GT(runtime.min.x, summary.max.x);  // at the right end of the card
  // A few pixels left of the summary falls on the card behind it, not on the text.
  EXPECT_EQ(drawn.fill_at({summary.min.x - 4, summary.centre().y}), rgb(0x141c2c));

  // The rows, top to bottom, each reading as one line.
  FoundText play = drawn.only("\u25b6   PLAY VELLOMAR");
  EXPECT_EQ(play.colour, rgb(0x000000));
  // Twenty pixels left of the caption samples the button's fill; focus starts on row 0, which is
  // PLAY.
  EXPECT_EQ(drawn.fill_at({play.min.x - 20, play.centre().y}), rgb(0xffa537));  // focused
  const char* rows[] = {"Save Slot", "License Name", "Auto-Update Before Booting Game",
                        "Skip Intro Videos (-skipvideos)"};
  // Each row's top must lie below the previous row's bottom, which proves the order. back() takes
  // the last match because "Save Slot" also begins the summary line higher up.
  float above = play.max.y;
  for (const char* row : rows) {
    FoundText label = drawn.find(row).back();
    EXPECT_GT(label.min.y, above) << row;
    above = label.max.y;
  }
  FoundText slot_label = drawn.find("Save Slot").back();
  EXPECT_EQ(slot_label.colour, rgb(0xffffff));
  EXPECT_EQ(drawn.only("Slot 2 \u2014 You (Default)").colour, rgb(0xff8a1c));
  EXPECT_EQ(drawn.only("Enabled").colour, ImGui::GetColorU32(ImGuiCol_Text));  // auto-update
  EXPECT_EQ(drawn.only("Disabled").colour, ImGui::GetColorU32(ImGuiCol_Text));
  // line_between reads all text in the row's band, so the name and the edit button must share the
  // row.
  FoundText name_row = drawn.only("License Name");
  EXPECT_EQ(drawn.line_between(name_row.min.y, name_row.max.y),
            "License Name You (Default) Edit Name (PC / Controller OSK)");
}

TEST(PlayPage, TheSlotStepperWrapsAroundAndRewritesOnlyConfigIni) {
  AppFixture fixture;
  // Slot 8 is the last, so the right arrow must wrap to 1 and the left arrow from 1 back to 8; the
  // CRLF form is checked again after the rewrite.
  write_text(fixture.game / "config.ini", "[Profile]\r\nSaveSlot=8\r\n");
  // Slot 1 gets a name, so the row's new text "Slot 1 — Kim" proves the label is built from the
  // newly chosen slot's record.
  write_text(slot_folder(fixture.game, 1) / "slot.ini", "[Slot]\r\nLicenseName=Kim\r\n");
  LauncherApp app = idle_app(fixture);
  std::string status = app.status;
  // Row 3 holds the auto-update switch; the click on the stepper must move focus to row 1 without
  // toggling it.
  app.focus = 3;
  PageWindow window;
  window.settle(app);

  click_on_line_of(window, app, "Slot 8 \u2014 You (Default)", "\u25b6");
  EXPECT_EQ(app.game_config.save_slot, 1u);
  EXPECT_EQ(app.focus, 1u);
  EXPECT_TRUE(app.prefs.auto_update);  // row 3 had focus but was not toggled
  EXPECT_EQ(load_game_config(fixture.game).save_slot, 1u);
  EXPECT_NE(read_text(fixture.game / "config.ini").find("[Profile]\r\nSaveSlot=1\r\n"),
            std::string::npos);
  // The stepper saves silently: the status does not change and no launcher.json is written.
  EXPECT_FALSE(std::filesystem::exists(fixture.dir / "launcher.json"));
  EXPECT_EQ(app.status, status);
  window.frame(app);
  EXPECT_EQ(window.probe().find("Slot 1 \u2014 Kim").size(), 1u);

  click_on_line_of(window, app, "Slot 1 \u2014 Kim", "\u25c0");
  EXPECT_EQ(app.game_config.save_slot, 8u);
  EXPECT_EQ(load_game_config(fixture.game).save_slot, 8u);
  EXPECT_EQ(app.status, status);
}

TEST(PlayPage, TheSwitchesWriteOnlyLauncherJson) {
  AppFixture fixture;
  LauncherApp app = idle_app(fixture);
  std::string status = app.status;
  PageWindow window;
  window.settle(app);
  window.frame(app);
  // Only one "Enabled" is drawn at start, the auto-update value; skip videos starts as "Disabled".
  FoundText auto_update_word = window.probe().only("Enabled");
  window.click_at(app, checkbox_right_of(auto_update_word));
  EXPECT_FALSE(app.prefs.auto_update);
  EXPECT_EQ(app.focus, 3u);
  // A default LauncherPrefs with just the toggled field changed must match the file byte for byte,
  // so the file holds all preferences with only this one different.
  LauncherPrefs expected;
  expected.auto_update = false;
  EXPECT_EQ(read_text(fixture.dir / "launcher.json"), launcher_prefs_to_json(expected));

  window.frame(app);
  std::vector<FoundText> words = window.probe().find("Disabled");
  // After the first toggle both switches read "Disabled"; the second match is taken for the
  // skip-videos row.
  ASSERT_EQ(words.size(), 2u);
  window.click_at(app, checkbox_right_of(words[1]));  // skip intro videos
  EXPECT_TRUE(app.prefs.skip_videos);
  EXPECT_EQ(app.focus, 4u);
  expected.skip_videos = true;
  EXPECT_EQ(read_text(fixture.dir / "launcher.json"), launcher_prefs_to_json(expected));
  // Neither switch touches config.ini, which still does not exist.
  EXPECT_FALSE(std::filesystem::exists(fixture.game / "config.ini"));
  EXPECT_EQ(app.status, status);
  EXPECT_FALSE(app.status_is_error);
  window.frame(app);
  EXPECT_EQ(window.probe().find("Enabled").size(), 1u);
  EXPECT_EQ(window.probe().find("Disabled").size(), 1u);
}

TEST(PlayPage, FailedSilentSavesShowTheirErrorAndKeepTheNewValueOnScreen) {
  AppFixture fixture;
  write_text(fixture.dir / "launcher.json", "{}");
  // Mode 0444 makes both files read-only so each save fails; the message text differs by platform,
  // hence access_denied_text.
  std::filesystem::permissions(fixture.dir / "launcher.json", std::filesystem::perms(0444));
  write_text(fixture.game / "config.ini", "[Profile]\r\nSaveSlot=4\r\n");
  std::filesystem::permissions(fixture.game / "config.ini", std::filesystem::perms(0444));
  LauncherApp app = idle_app(fixture);
  PageWindow window;
  window.settle(app);

  window.frame(app);
  window.click_at(app, checkbox_right_of(window.probe().only("Enabled")));
  EXPECT_EQ(app.status, "Failed saving launcher.json: " + testing::access_denied_text());
  EXPECT_TRUE(app.status_is_error);
  // The new value is kept in memory and drawn, even though the file still holds {}.
  EXPECT_FALSE(app.prefs.auto_update);
  window.frame(app);
  EXPECT_EQ(window.probe().find("Disabled").size(), 2u);
  EXPECT_EQ(read_text(fixture.dir / "launcher.json"), "{}");

  // Clearing the flag first shows that the failed slot save sets it on its own.
  app.status_is_error = false;
  click_on_line_of(window, app, "Slot 4 \u2014 You (Default)", "\u25b6");
  EXPECT_EQ(app.status, "Failed saving config.ini: " + testing::access_denied_text());
  EXPECT_TRUE(app.status_is_error);
  window.frame(app);
  // The stepper moved from 4 to 5 on screen while config.ini kept SaveSlot=4.
  EXPECT_EQ(window.probe().find("Slot 5 \u2014 You (Default)").size(), 1u);
  EXPECT_EQ(read_text(fixture.game / "config.ini"), "[Profile]\r\nSaveSlot=4\r\n");
}

TEST(PlayPage, PlaySavesThenStartsTheGameWithTheActiveSlotAndClosesTheWindow) {
  AppFixture fixture;
  install_fake_game(fixture.game);
  // Slot 3 carries a license name, which the game must receive after --player-name.
  write_text(slot_folder(fixture.game, 3) / "slot.ini", "[Slot]\r\nLicenseName=Kim Lee\r\n");
  LauncherApp app = idle_app(fixture, std::nullopt, [](AppStartArgs& args) {
    args.cli_save_slot = 3;
    // The extra arguments, the empty one included, must arrive after the launcher's own, unchanged
    // and in order.
    args.extra_args = {"-windowed", ""};
    args.prefs.skip_videos = true;
  });
  // Focus is on row 2 before the click; clicking PLAY must move it back to row 0.
  app.focus = 2;
  PageWindow window;
  window.settle(app);
  click_label(window, app, "\u25b6   PLAY VELLOMAR");

  // The launcher asks to close instead of waiting for the game, so the run is polled for below.
  EXPECT_TRUE(window.close_requested);
  EXPECT_EQ(app.focus, 0u);
  EXPECT_EQ(app.status, "Settings saved to config.ini");
  EXPECT_EQ(load_game_config(fixture.game).save_slot, 3u);
  // Both files are written before the game starts.
  EXPECT_TRUE(std::filesystem::exists(fixture.dir / "launcher.json"));
  std::optional<testing::GameRun> run = wait_for_game_run(fixture.game);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->arguments, (std::vector<std::string>{"--save-slot", "3", "--player-name",
                                                      "Kim Lee", "-skipvideos", "-windowed", ""}));
}

TEST(PlayPage, AFailedLaunchStaysOpenWithTheErrorAndPlayWhileBusyDoesNothing) {
  AppFixture fixture;
  // Without idle_app the start check has not ended, so the app is still busy.
  LauncherApp app = fixture.create();  // its start check is still running
  ASSERT_TRUE(app.busy);
  app.focus = 4;
  PageWindow window;
  window.settle(app);
  click_label(window, app, "\u25b6   PLAY VELLOMAR");
  // While busy, the click only moves focus: nothing is saved, nothing is launched, and the status
  // stays as it was at start.
  EXPECT_EQ(app.focus, 0u);
  EXPECT_FALSE(window.close_requested);
  EXPECT_EQ(app.status, "Launcher v1.0.0 \u2022 Ready");
  EXPECT_FALSE(std::filesystem::exists(fixture.game / "config.ini"));
  EXPECT_FALSE(std::filesystem::exists(fixture.dir / "launcher.json"));

  FrameContext frame;
  // Once the check ends the click goes through; no game is installed here, so the launch fails.
  app.apply_worker_message(CheckDone{fail("offline")}, frame);
  click_label(window, app, "\u25b6   PLAY VELLOMAR");
  EXPECT_FALSE(window.close_requested);
  EXPECT_EQ(app.status, "Burnout_PC.exe not found in " + fixture.game.string() +
                            ". Run Updates to download the latest runtime.");
  EXPECT_TRUE(app.status_is_error);
  EXPECT_TRUE(std::filesystem::exists(fixture.game / "config.ini"));  // saved before trying
}

// A runtime archive holding only a README, served on this computer.
struct RuntimeServer {
  // The folder outlives the server that reads from it, since members are destroyed in reverse
  // order of declaration.
  testing::TempDir dir;
  std::unique_ptr<testing::TestServer> server;
  RuntimeServer() {
    write_text(dir / "src" / "README", "Vellomar runtime\n");
    // Zipping from inside src stores README at the archive's root, which is why the installation
    // places it directly in the game folder.
    testing::RunOptions in_src{.working_dir = dir / "src"};
    // zip is a Linux program: under Wine it needs the archive's Unix path.
    EXPECT_EQ(testing::run_program(
                  "/usr/bin/zip", {"-q", testing::host_path(dir / "runtime.zip"), "README"}, in_src)
                  .exit_code,
              0);
    // The second route answers 404, which makes the download fail for the failing pass.
    server = std::make_unique<testing::TestServer>(testing::ServedRoutes{
        {.path = "/runtime.zip", .body_file = dir / "runtime.zip"},
        {.path = "/missing.zip", .status = 404, .body = "gone"},
    });
  }
};

// With auto-update on and a runtime update known, PLAY installs it first; the frame that
// takes the installation's success runs PLAY again, which starts the game. A failed
// installation starts nothing and forgets that the game was to follow.
TEST(PlayPage, PlayInstallsAKnownUpdateFirstAndStartsTheGameOnlyAfterItSucceeded) {
  // One server serves both passes of the loop.
  RuntimeServer runtime;
  for (bool succeeds : {true, false}) {
    SCOPED_TRACE(succeeds ? "update succeeds" : "update fails");
    AppFixture fixture;
    install_fake_game(fixture.game);
    // The true flag marks an update as found; the "check found nothing" case below passes false.
    UpdateCheck check = update_check("2.0.0", true);
    check.manifest.runtime.url = runtime.server->url(succeeds ? "/runtime.zip" : "/missing.zip");
    LauncherApp app = idle_app(fixture, check);
    ASSERT_TRUE(app.prefs.auto_update);
    // Counts the worker bodies already made, so the check below proves PLAY started exactly one.
    size_t started = fixture.threads->bodies.size();
    PageWindow window;
    window.settle(app);

    click_label(window, app, "\u25b6   PLAY VELLOMAR");
    EXPECT_TRUE(app.busy);
    EXPECT_TRUE(app.launch_after_update);
    EXPECT_EQ(app.progress_text, "Downloading runtime v2.0.0...");
    ASSERT_EQ(fixture.threads->bodies.size(), started + 1);
    EXPECT_FALSE(std::filesystem::exists(fixture.game / "config.ini"));  // nothing saved yet
    EXPECT_FALSE(window.close_requested);

    fixture.threads->bodies.back()();  // the installation, run to its end on this thread
    // This frame takes the installation's result; on success it runs PLAY again.
    window.frame(app);
    EXPECT_FALSE(app.busy);
    EXPECT_FALSE(app.launch_after_update);
    if (succeeds) {
      EXPECT_TRUE(window.close_requested);
      EXPECT_EQ(read_text(fixture.game / "README"), "Vellomar runtime\n");
      EXPECT_EQ(app.status, "Settings saved to config.ini");
      std::optional<testing::GameRun> run = wait_for_game_run(fixture.game);
      ASSERT_TRUE(run);
      // Only the slot is passed: the default slot 1, no slot record to give a name, and skip
      // videos off by default.
      EXPECT_EQ(run->arguments, (std::vector<std::string>{"--save-slot", "1"}));
    } else {
      EXPECT_FALSE(window.close_requested);
      EXPECT_TRUE(app.status.starts_with("Runtime update failed: ")) << app.status;
      EXPECT_TRUE(app.status_is_error);
      EXPECT_FALSE(std::filesystem::exists(fixture.game / "config.ini"));
      // A short wait gives a wrongly started game time to record itself before the test asserts
      // that it did not.
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      EXPECT_FALSE(recorded_game_run(fixture.game));
    }
  }
}

// A known launcher update goes first as well; the game does not follow it (the launcher
// restarts), and only a successful runtime update would run PLAY again.
TEST(PlayPage, PlayWithAKnownLauncherUpdateStartsThatUpdateAndNotTheGame) {
  AppFixture fixture;
  install_fake_game(fixture.game);
  // The third argument names launcher 1.1.0, whose update is started instead of the runtime update
  // also found.
  LauncherApp app = idle_app(fixture, update_check("2.0.0", true, "1.1.0"));
  size_t started = fixture.threads->bodies.size();
  PageWindow window;
  window.settle(app);
  click_label(window, app, "\u25b6   PLAY VELLOMAR");
  EXPECT_TRUE(app.busy);
  EXPECT_TRUE(app.launch_after_update);
  EXPECT_EQ(app.progress_text, "Updating launcher to v1.1.0...");
  EXPECT_EQ(fixture.threads->bodies.size(), started + 1);
  EXPECT_FALSE(window.close_requested);
  // Nothing is saved before the update, as in the runtime case.
  EXPECT_FALSE(std::filesystem::exists(fixture.game / "config.ini"));
}

// An update that cannot even start leaves no game waiting for it: a later runtime update,
// started by hand, must not launch the game by surprise.
TEST(PlayPage, AnUpdateThatCannotStartLeavesNothingToLaunchAfter) {
  AppFixture fixture;
  install_fake_game(fixture.game);
  LauncherApp app = idle_app(fixture, update_check("2.0.0", true));
  fixture.threads->refuse_with = "Resource temporarily unavailable";
  PageWindow window;
  window.settle(app);
  click_label(window, app, "\u25b6   PLAY VELLOMAR");
  EXPECT_FALSE(app.busy);
  // launch_after_update is cleared together with the failure, so nothing is left to launch after a
  // later update.
  EXPECT_FALSE(app.launch_after_update);
  EXPECT_EQ(app.status, "Failed to start runtime update: Resource temporarily unavailable");
  EXPECT_TRUE(app.status_is_error);
  EXPECT_FALSE(window.close_requested);
}

TEST(PlayPage, PlayLaunchesAtOnceWithoutAutoUpdateOrAKnownUpdate) {
  // Each case is one reason PLAY must skip the update step.
  struct Case {
    const char* name;
    bool auto_update;
    std::optional<UpdateCheck> check;
  };
  const Case cases[] = {
      {"auto-update off, update known", false, update_check("2.0.0", true)},
      {"no check has succeeded", true, std::nullopt},
      {"the check found nothing", true, update_check("2.0.0", false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture fixture;
    install_fake_game(fixture.game);
    // auto_update is set through the start arguments, so idle_app builds the app with it.
    LauncherApp app = idle_app(fixture, c.check,
                               [&](AppStartArgs& args) { args.prefs.auto_update = c.auto_update; });
    size_t started = fixture.threads->bodies.size();
    PageWindow window;
    window.settle(app);
    click_label(window, app, "\u25b6   PLAY VELLOMAR");
    EXPECT_TRUE(window.close_requested);
    EXPECT_FALSE(app.launch_after_update);
    // No worker body was started: the launch happened directly.
    EXPECT_EQ(fixture.threads->bodies.size(), started);
    EXPECT_TRUE(wait_for_game_run(fixture.game));
  }
}

}  // namespace
}  // namespace vellomar
