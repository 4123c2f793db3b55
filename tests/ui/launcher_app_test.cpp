// Building the window's state from the start arguments, and the decisions of the two worker
// starts, all without a window and with worker threads recorded instead of run.

#include "ui/launcher_app.h"

#include <gtest/gtest.h>

#include "app_fixture.h"
#include "config/build_settings.h"
#include "support/test_server.h"

namespace vellomar {
namespace {

using testing::AppFixture;
using testing::read_text;
using testing::update_check;
using testing::write_text;

// Shared expected progress text for a started check: it always names the default manifest host,
// even when the preferences point the manifest at another address.
const std::string kCheckingText =
    std::string("Checking ") + kDefaultManifestHost + " for updates...";

// Runs the same expectations with auto-update off and on: only auto_update_pending follows the
// argument, and the start-up check begins in both runs.
TEST(CreateLauncherApp, StartsReadyAndCheckingForUpdates) {
  for (bool auto_update : {false, true}) {
    AppFixture fixture;
    // create takes a callback that edits the start arguments before the app is built from them.
    LauncherApp app = fixture.create([&](AppStartArgs& args) { args.auto_update = auto_update; });
    EXPECT_EQ(app.status, "Launcher v1.0.0 \u2022 Ready");
    EXPECT_FALSE(app.status_is_error);
    EXPECT_EQ(app.runtime_label, "not installed");
    EXPECT_EQ(app.auto_update_pending, auto_update);
    EXPECT_EQ(app.tab, Tab::PLAY);
    EXPECT_EQ(app.focus, 0u);
    EXPECT_FALSE(app.pending_delete);
    EXPECT_FALSE(app.restart_path);
    EXPECT_FALSE(app.last_check);
    // There are eight slot records whether or not any slot folder exists on disk.
    EXPECT_EQ(app.slots.size(), 8u);
    EXPECT_FALSE(app.name_editor.open);
    // The closed editor already sits where open_name_editor puts it: row 1, column 0, shift on.
    EXPECT_TRUE(app.name_editor.shift);
    EXPECT_EQ(app.name_editor.slot, 1u);
    EXPECT_EQ(app.name_editor.row, 1u);
    EXPECT_EQ(app.name_editor.column, 0u);
    // The check starts whatever the auto-update choice.
    EXPECT_TRUE(app.busy);
    EXPECT_EQ(app.progress_text, kCheckingText);
    EXPECT_EQ(app.progress, 0.2f);
    EXPECT_TRUE(app.worker_rx);
    // The fixture's thread factory records each worker body instead of running it, so one recorded
    // body means exactly one job was started.
    EXPECT_EQ(fixture.threads->bodies.size(), 1u);
  }
}

// Slots outside 1..8 (0 and 9) fall back to config.ini's slot 1. The name is trimmed of
// surrounding whitespace, loses control and non-ASCII bytes, and is cut to 24 characters. A name
// of only spaces becomes empty and still replaces the stored one.
TEST(CreateLauncherApp, TakesTheCommandLineSlotAndNameInMemoryOnly) {
  const std::string config_text = "[Profile]\r\nSaveSlot=1\r\n";
  struct Case {
    std::optional<uint64_t> cli_slot;
    std::optional<std::string> cli_name;
    uint64_t active_slot;
    std::string active_name;  // licence name of the active slot's record
  };
  const Case cases[] = {
      {3, std::nullopt, 3, ""},
      {0, std::nullopt, 1, ""},
      {9, std::nullopt, 1, ""},
      {4, "Rider", 4, "Rider"},
      {std::nullopt,
       " \tRid\x01"
       "er\xC3\xA9 ",
       1, "Rider"},
      {8, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 8, "ABCDEFGHIJKLMNOPQRSTUVWX"},
      {2, "    ", 2, ""},
  };
  for (const Case& c : cases) {
    // Labels each case by its slot so a failing expectation says which case it came from.
    SCOPED_TRACE(c.cli_slot ? std::to_string(*c.cli_slot) : "no slot");
    AppFixture fixture;
    write_text(fixture.game / "config.ini", config_text);
    // Slot 2 has a stored name on disk, so the all-spaces case shows the empty command-line name
    // replacing "Kept" in memory while the file keeps it.
    write_text(fixture.game / "Memcard" / "Slot2" / "slot.ini",
               "[Slot]\r\nId=2\r\nLicenseName=Kept\r\n");
    LauncherApp app = fixture.create([&](AppStartArgs& args) {
      args.cli_save_slot = c.cli_slot;
      args.cli_player_name = c.cli_name;
    });
    EXPECT_EQ(app.game_config.save_slot, c.active_slot);
    // slots is zero-based, so slot N's record is slots[N - 1].
    EXPECT_EQ(app.slots[c.active_slot - 1].license_name, c.active_name);
    // Nothing reaches the disk.
    EXPECT_EQ(read_text(fixture.game / "config.ini"), config_text);
    EXPECT_EQ(read_text(fixture.game / "Memcard" / "Slot2" / "slot.ini"),
              "[Slot]\r\nId=2\r\nLicenseName=Kept\r\n");
    // Slot 1's file would live in Memcard itself; its absence shows a command-line name for slot 1
    // was not written either.
    EXPECT_FALSE(std::filesystem::exists(fixture.game / "Memcard" / "slot.ini"));
  }
}

// The app just after a finished start check, idle, with `check` kept as the last result.
LauncherApp idle_app(AppFixture& fixture, std::optional<UpdateCheck> check) {
  // create always starts a check, so the lines below undo it: not busy, no receiver, and no
  // recorded bodies, so thread counts in a test start from zero.
  LauncherApp app = fixture.create();
  app.busy = false;
  app.worker_rx.reset();
  app.last_check = std::move(check);
  fixture.threads->bodies.clear();
  return app;
}

// start_update chooses from last_check. With no check yet it starts a check. A launcher update
// wins over a runtime one; the third update_check argument is the launcher version shown in the
// text. With neither it only sets an up-to-date status. While busy it does nothing.
TEST(StartUpdate, StartsTheOneJobTheLastCheckCallsFor) {
  struct Case {
    const char* name;
    std::optional<UpdateCheck> last_check;
    bool busy;
    bool starts;
    std::string progress_text;
    float progress;
    std::string status;
  };
  const std::string ready = "Launcher v1.0.0 \u2022 Ready";
  const Case cases[] = {
      {"no check yet: a check", std::nullopt, false, true, kCheckingText, 0.2f, ready},
      {"no check yet while busy", std::nullopt, true, false, "running", 0.5f, ready},
      {"both updates: the launcher only", update_check("2.0.0", true, "9.9.9"), false, true,
       "Updating launcher to v9.9.9...", 0.05f, ready},
      {"runtime only", update_check("2.0.0", true), false, true, "Downloading runtime v2.0.0...",
       0.05f, ready},
      {"an update while busy", update_check("2.0.0", true), true, false, "running", 0.5f, ready},
      {"nothing to do", update_check("2.0.0", false), false, false, "running", 0.5f,
       "Everything is already up to date!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture fixture;
    LauncherApp app = idle_app(fixture, c.last_check);
    // Odd values preset here show what start_update overwrites: a started job sets its own
    // progress, and only the up-to-date case sets a status, which clears status_is_error.
    app.busy = c.busy;
    app.progress_text = "running";
    app.progress = 0.5f;
    app.status_is_error = true;
    app.start_update();
    EXPECT_EQ(fixture.threads->bodies.size(), c.starts ? 1u : 0u);
    EXPECT_EQ(app.busy, c.busy || c.starts);
    EXPECT_EQ(app.worker_rx.has_value(), c.starts);
    EXPECT_EQ(app.progress_text, c.progress_text);
    EXPECT_EQ(app.progress, c.progress);
    EXPECT_EQ(app.status, c.status);
    // A started job leaves the status alone, so status_is_error stays set wherever the status is
    // still the ready text.
    EXPECT_EQ(app.status_is_error, c.status == ready);
    // Check Now is ignored the same way while a job runs.
    if (app.busy) {
      std::string text = app.progress_text;
      app.start_update_check();
      EXPECT_EQ(app.progress_text, text);
      EXPECT_EQ(fixture.threads->bodies.size(), c.starts ? 1u : 0u);
    }
  }
}

// The manifest comes from the local test server through prefs.manifest_url, yet the progress text
// still names the default host.
TEST(StartUpdate, TheCheckFetchesThePreferredManifestButNamesTheDefaultHost) {
  testing::TestServer server(
      testing::ServedRoutes{{.path = "/latest.json", .body = R"({"schema": 1, "updated_at": "",
                                 "launcher": {"linux_x64": null, "windows_x64": null},
                                 "runtime": {"version": "7.0.0", "url": "u", "sha256": ""}})"}});
  AppFixture fixture;
  LauncherApp app = fixture.create(
      [&](AppStartArgs& args) { args.prefs.manifest_url = server.url("/latest.json"); });
  EXPECT_EQ(app.progress_text, kCheckingText);
  ASSERT_EQ(fixture.threads->bodies.size(), 1u);
  // The recorded body is the real check; run it here, then let a frame take its result.
  fixture.threads->bodies[0]();
  FrameContext frame;
  app.handle_worker_messages(frame);
  EXPECT_FALSE(app.busy);
  EXPECT_EQ(app.status, "Update available: runtime v7.0.0");
  ASSERT_TRUE(app.last_check);
  // Once the check's result is applied, the runtime label changes from "not installed" to "none".
  EXPECT_EQ(app.runtime_label, "none");
}

// refuse_with makes the thread factory fail with that text. Each start reports it with its own
// prefix and leaves busy false, so a later start is not blocked.
TEST(StartUpdate, AThreadThatCannotStartLeavesTheWindowIdleWithAnError) {
  AppFixture fixture;
  fixture.threads->refuse_with = "Resource temporarily unavailable";
  LauncherApp app = fixture.create();
  EXPECT_FALSE(app.busy);
  EXPECT_FALSE(app.worker_rx);
  EXPECT_EQ(app.status, "Failed to start update check: Resource temporarily unavailable");
  EXPECT_TRUE(app.status_is_error);

  app.last_check = update_check("2.0.0", true);
  app.start_update();
  EXPECT_FALSE(app.busy);
  EXPECT_EQ(app.status, "Failed to start runtime update: Resource temporarily unavailable");

  // Nothing is stuck: the next start goes through.
  fixture.threads->refuse_with.reset();
  app.start_update();
  EXPECT_TRUE(app.busy);
  EXPECT_EQ(fixture.threads->bodies.size(), 1u);
}

}  // namespace
}  // namespace vellomar
