// The Left/Right step on the focused row of each page, as the slot row's arrows and the
// navigation use it: what changes, which file is written, and what a failed write shows.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <functional>

#include "app_fixture.h"
#include "config/game_config.h"
#include "config/launcher_prefs.h"

namespace vellomar {
namespace {

using testing::AppFixture;
using testing::read_text;
using testing::write_text;

struct Outcome {
  GameConfig config;
  LauncherPrefs prefs;
};

// Each case sets the page and the focused row, takes one step, then checks the values in memory,
// the focus, which files now exist and the status line. The fixture's game and launcher folders
// start with neither config.ini nor launcher.json, so whether each file exists afterwards shows
// whether the step wrote it.
TEST(GamepadAdjust, StepsTheFocusedRowAndWritesOnlyItsFile) {
  struct Case {
    const char* name;
    Tab tab;
    uint64_t focus;
    int32_t step;
    // An empty function means the step changes nothing in memory, as for the button, licence-name,
    // PROFILES and check rows.
    std::function<void(Outcome&)> change;  // what the step does to the values in memory
    bool writes_config;
    bool writes_prefs;
  };
  const Case cases[] = {
      {"PLAY slot +1 from 8 wraps to 1", Tab::PLAY, 1, +1,
       [](Outcome& o) { o.config.save_slot = 1; }, true, false},
      {"PLAY slot -1 from 8", Tab::PLAY, 1, -1, [](Outcome& o) { o.config.save_slot = 7; }, true,
       false},
      {"PLAY auto-update, either direction", Tab::PLAY, 3, -1,
       [](Outcome& o) { o.prefs.auto_update = false; }, false, true},
      {"PLAY skip videos", Tab::PLAY, 4, +1, [](Outcome& o) { o.prefs.skip_videos = true; }, false,
       true},
      {"PLAY button row", Tab::PLAY, 0, +1, {}, false, false},
      {"PLAY licence name row", Tab::PLAY, 2, -1, {}, false, false},
      {"PROFILES", Tab::PROFILES, 1, +1, {}, false, false},
      {"SETTINGS FSR mode", Tab::SETTINGS, 0, -1, [](Outcome& o) { o.config.fsr_mode = 5; }, true,
       true},
      {"UPDATES direct boot", Tab::UPDATES, 2, +1, [](Outcome& o) { o.prefs.skip_launcher = true; },
       false, true},
      {"UPDATES check row", Tab::UPDATES, 0, +1, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture fixture;
    // The command line gives slot 8, so on the slot row +1 wraps round to 1 and -1 gives 7.
    LauncherApp app = fixture.create([](AppStartArgs& args) { args.cli_save_slot = 8; });
    app.tab = c.tab;
    app.focus = c.focus;
    std::string status = app.status;
    // Copied from the app's own loaded values, so the case's change is the only difference the
    // step may make.
    Outcome expected{app.game_config, app.prefs};
    if (c.change) c.change(expected);

    app.gamepad_adjust(c.step);

    EXPECT_EQ(app.game_config, expected.config);
    EXPECT_EQ(app.prefs, expected.prefs);
    EXPECT_EQ(app.focus, c.focus);
    EXPECT_EQ(std::filesystem::exists(fixture.game / "config.ini"), c.writes_config);
    if (c.writes_config) {
      // Reloading config.ini must give back the expected values, not merely produce a file.
      EXPECT_EQ(load_game_config(fixture.game), expected.config);
    }
    EXPECT_EQ(std::filesystem::exists(fixture.dir / "launcher.json"), c.writes_prefs);
    if (c.writes_prefs) {
      // The file text must match launcher_prefs_to_json of the expected prefs byte for byte.
      EXPECT_EQ(read_text(fixture.dir / "launcher.json"), launcher_prefs_to_json(expected.prefs));
    }
    // Only the SETTINGS save speaks on success; the quiet saves leave the status line alone.
    EXPECT_EQ(app.status, c.tab == Tab::SETTINGS ? "Settings saved to config.ini" : status);
    EXPECT_FALSE(app.status_is_error);
  }
}

// Both files are made read-only (0444) before the app starts, so it still loads SaveSlot=2 but
// every save fails. On the slot row, +1 from 2 gives 3.
TEST(GamepadAdjust, AFailedQuietSaveShowsItsErrorAndKeepsTheNewValue) {
  struct Case {
    Tab tab;
    uint64_t focus;
    const char* status;
  };
  for (const Case& c : {Case{Tab::PLAY, 1, "Failed saving config.ini: "},
                        Case{Tab::PLAY, 3, "Failed saving launcher.json: "},
                        Case{Tab::PLAY, 4, "Failed saving launcher.json: "},
                        Case{Tab::UPDATES, 2, "Failed saving launcher.json: "}}) {
    SCOPED_TRACE(c.status + std::to_string(c.focus));
    AppFixture fixture;
    write_text(fixture.game / "config.ini", "[Profile]\r\nSaveSlot=2\r\n");
    write_text(fixture.dir / "launcher.json", "{}");
    std::filesystem::permissions(fixture.game / "config.ini", std::filesystem::perms(0444));
    std::filesystem::permissions(fixture.dir / "launcher.json", std::filesystem::perms(0444));
    LauncherApp app = fixture.create();
    app.tab = c.tab;
    app.focus = c.focus;
    LauncherPrefs prefs_before = app.prefs;

    app.gamepad_adjust(+1);

    EXPECT_EQ(app.status, std::string(c.status) + testing::access_denied_text());
    EXPECT_TRUE(app.status_is_error);
    // Row 1 of PLAY is the slot. The other rows toggle a preference, so the check is only that the
    // prefs changed.
    if (c.focus == 1) {
      EXPECT_EQ(app.game_config.save_slot, 3u);
    } else {
      EXPECT_NE(app.prefs, prefs_before);
    }
    // The read-only files keep their old text after the failed save.
    EXPECT_EQ(read_text(fixture.game / "config.ini"), "[Profile]\r\nSaveSlot=2\r\n");
    EXPECT_EQ(read_text(fixture.dir / "launcher.json"), "{}");
  }
}

}  // namespace
}  // namespace vellomar
