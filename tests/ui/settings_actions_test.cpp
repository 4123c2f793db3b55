// Saving the settings and the launcher preferences from the window, without a window.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "app_fixture.h"
#include "config/ini_document.h"
#include "ui/launcher_app.h"

namespace vellomar {
namespace {

using testing::AppFixture;
using testing::read_text;
using testing::write_text;

TEST(SaveSettings, WritesConfigIniThenLauncherJsonAndSaysSo) {
  AppFixture fixture;
  LauncherApp app = fixture.create();
  // The error flag is set beforehand so that the check below proves a successful save clears it
  // rather than merely leaving it false.
  app.status_is_error = true;
  app.adjust_setting(5, +1);   // 30 FPS
  app.adjust_setting(12, -1);  // PlayStation glyphs
  app.prefs.skip_videos = true;
  // One call writes both files: config.ini goes into the game directory and launcher.json into the
  // launcher's own directory, fixture.dir.
  app.save_settings();
  EXPECT_EQ(app.status, "Settings saved to config.ini");
  EXPECT_FALSE(app.status_is_error);
  IniDocument config = IniDocument::load(fixture.game / "config.ini");
  EXPECT_EQ(config.get("Graphics", "MaxFPS"), "30");
  EXPECT_EQ(config.get("GameSettings", "ControllerGlyphs"), "PlayStation");
  // The whole launcher.json must equal the serialised preferences, so skip_videos, set only in
  // memory above, is carried by this save as well.
  EXPECT_EQ(read_text(fixture.dir / "launcher.json"), launcher_prefs_to_json(app.prefs));
}

TEST(SaveSettings, AFailureIsShownAsAnErrorAndTheNewValueStays) {
  struct Case {
    std::string read_only;  // the file that cannot be written
    std::string status;
    bool launcher_json_written;
  };
  // In both cases launcher.json keeps its "{}". A read-only config.ini stops the save before
  // launcher.json, and a read-only launcher.json cannot change.
  const Case cases[] = {
      {"config.ini", "Failed saving config.ini: " + testing::access_denied_text(), false},
      {"launcher.json", "Failed saving launcher.json: " + testing::access_denied_text(), false},
  };
  for (const Case& c : cases) {
    AppFixture fixture;
    // The files are written before create() so the app starts from sharpness 50 and an empty
    // preferences object.
    write_text(fixture.game / "config.ini", "[Graphics]\r\nFsrSharpness=50\r\n");
    write_text(fixture.dir / "launcher.json", "{}");
    std::filesystem::path blocked =
        c.read_only == "config.ini" ? fixture.game / "config.ini" : fixture.dir / "launcher.json";
    // Mode 0444 leaves the file readable but not writable, so the save fails with the platform's
    // access-denied text.
    std::filesystem::permissions(blocked, std::filesystem::perms(0444));
    LauncherApp app = fixture.create();
    // Row 1 steps the sharpness: from the 50 written above, one step up gives the 60 checked
    // below.
    app.adjust_setting(1, +1);
    app.save_settings();
    EXPECT_EQ(app.status, c.status);
    EXPECT_TRUE(app.status_is_error);
    // The failure does not roll back the in-memory value.
    EXPECT_EQ(app.game_config.fsr_sharpness, 60);
    EXPECT_EQ(read_text(fixture.dir / "launcher.json"), "{}");
    // With config.ini blocked it stays byte for byte as written. With launcher.json blocked,
    // config.ini already holds 60, which shows that config.ini is written first.
    if (c.read_only == "config.ini")
      EXPECT_EQ(read_text(fixture.game / "config.ini"), "[Graphics]\r\nFsrSharpness=50\r\n");
    else
      EXPECT_EQ(IniDocument::load(fixture.game / "config.ini").get("Graphics", "FsrSharpness"),
                "60");
  }
}

TEST(SavePrefsAfterToggle, OnlyAFailureChangesTheStatusLine) {
  AppFixture fixture;
  LauncherApp app = fixture.create();
  app.prefs.skip_launcher = true;
  app.save_prefs_after_toggle();
  // A successful toggle save leaves the status line as the app started it.
  EXPECT_EQ(app.status, "Launcher v1.0.0 \u2022 Ready");
  EXPECT_FALSE(app.status_is_error);
  EXPECT_EQ(load_launcher_prefs(fixture.dir / "launcher.json").skip_launcher, true);

  // The first save created launcher.json, and only then can it be made read-only.
  std::filesystem::permissions(fixture.dir / "launcher.json", std::filesystem::perms(0444));
  app.prefs.skip_launcher = false;
  app.save_prefs_after_toggle();
  EXPECT_EQ(app.status, "Failed saving launcher.json: " + testing::access_denied_text());
  EXPECT_TRUE(app.status_is_error);
  // The failed write keeps the new value in memory, while the file on disk still holds the
  // previous true.
  EXPECT_FALSE(app.prefs.skip_launcher);
  EXPECT_EQ(load_launcher_prefs(fixture.dir / "launcher.json").skip_launcher, true);
}

// A launcher.json that could not be read at start holds what the player wrote: the first save
// of the preferences, whichever action makes it, keeps it as launcher.json.bad and says so.
TEST(SavePrefs, KeepsALauncherJsonThatCouldNotBeReadBeforeTheFirstSave) {
  // The comma before the closing brace makes this invalid JSON, so loading it at start rejects the
  // file.
  const std::string unreadable =
      "{\n  \"game_dir\": \"/games/bp\",\n  \"wine_binary\": \"/opt/proton/wine\",\n}";
  const std::string kept_text = "launcher.json could not be read; it was kept as launcher.json.bad";
  // A toggle's later success leaves the status untouched, so it still reads kept_text.
  // save_settings replaces the status with its own message.
  struct Case {
    const char* name;
    std::function<void(LauncherApp&)> save;
    std::string status_of_the_next_save;
  };
  const Case cases[] = {
      {"a toggle",
       [](LauncherApp& app) {
         // Flipping a preference gives the toggle save something to write.
         app.prefs.auto_update = !app.prefs.auto_update;
         app.save_prefs_after_toggle();
       },
       kept_text},
      {"the settings", [](LauncherApp& app) { app.save_settings(); },
       "Settings saved to config.ini"},
  };
  for (const Case& c : cases) {
    AppFixture fixture;
    write_text(fixture.dir / "launcher.json", unreadable);
    // An older launcher.json.bad is overwritten, as the first check after the save shows.
    write_text(fixture.dir / "launcher.json.bad", "an older one");
    // Passing the rejection flag lets the app learn at start that launcher.json was refused.
    LauncherApp app = fixture.create([](AppStartArgs& args) {
      args.prefs = load_launcher_prefs(args.prefs_path, &args.prefs_file_rejected);
    });
    c.save(app);
    EXPECT_EQ(app.status, kept_text) << c.name;
    EXPECT_TRUE(app.status_is_error) << c.name;
    EXPECT_EQ(read_text(fixture.dir / "launcher.json.bad"), unreadable) << c.name;
    EXPECT_EQ(read_text(fixture.dir / "launcher.json"), launcher_prefs_to_json(app.prefs))
        << c.name;
    // The next save writes over the launcher's own file and keeps the player's where it is.
    c.save(app);
    EXPECT_EQ(app.status, c.status_of_the_next_save) << c.name;
    // The second save does not move anything aside again, so the kept copy still holds the
    // player's text and not the launcher's own output.
    EXPECT_EQ(read_text(fixture.dir / "launcher.json.bad"), unreadable) << c.name;
    EXPECT_EQ(read_text(fixture.dir / "launcher.json"), launcher_prefs_to_json(app.prefs))
        << c.name;
  }

  // When the file cannot be moved aside, nothing is saved over it.
  AppFixture fixture;
  write_text(fixture.dir / "launcher.json", unreadable);
  // Writing a file inside launcher.json.bad makes that path a directory, so moving launcher.json
  // onto it fails.
  write_text(fixture.dir / "launcher.json.bad" / "in the way", "");
  LauncherApp app = fixture.create([](AppStartArgs& args) {
    args.prefs = load_launcher_prefs(args.prefs_path, &args.prefs_file_rejected);
  });
  app.prefs.skip_launcher = true;
  app.save_prefs_after_toggle();
  EXPECT_EQ(app.status,
            "Failed saving launcher.json: launcher.json could not be kept as launcher.json.bad: " +
                testing::is_a_directory_text());
  EXPECT_TRUE(app.status_is_error);
  // Because it could not be kept, the unreadable file is left exactly as it was.
  EXPECT_EQ(read_text(fixture.dir / "launcher.json"), unreadable);
}

}  // namespace
}  // namespace vellomar
