// Saving the settings and the launcher preferences from the window, without a window.

#include <gtest/gtest.h>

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
  app.status_is_error = true;
  app.adjust_setting(5, +1);   // 30 FPS
  app.adjust_setting(12, -1);  // PlayStation glyphs
  app.prefs.skip_videos = true;
  app.save_settings();
  EXPECT_EQ(app.status, "Settings saved to config.ini");
  EXPECT_FALSE(app.status_is_error);
  IniDocument config = IniDocument::load(fixture.game / "config.ini");
  EXPECT_EQ(config.get("Graphics", "MaxFPS"), "30");
  EXPECT_EQ(config.get("GameSettings", "ControllerGlyphs"), "PlayStation");
  EXPECT_EQ(read_text(fixture.dir / "launcher.json"), launcher_prefs_to_json(app.prefs));
}

TEST(SaveSettings, AFailureIsShownAsAnErrorAndTheNewValueStays) {
  struct Case {
    std::string read_only;  // the file that cannot be written
    std::string status;
    bool launcher_json_written;
  };
  const Case cases[] = {
      {"config.ini", "Failed saving config.ini: " + testing::access_denied_text(), false},
      {"launcher.json", "Failed saving launcher.json: " + testing::access_denied_text(), false},
  };
  for (const Case& c : cases) {
    AppFixture fixture;
    write_text(fixture.game / "config.ini", "[Graphics]\r\nFsrSharpness=50\r\n");
    write_text(fixture.dir / "launcher.json", "{}");
    std::filesystem::path blocked =
        c.read_only == "config.ini" ? fixture.game / "config.ini" : fixture.dir / "launcher.json";
    std::filesystem::permissions(blocked, std::filesystem::perms(0444));
    LauncherApp app = fixture.create();
    app.adjust_setting(1, +1);
    app.save_settings();
    EXPECT_EQ(app.status, c.status);
    EXPECT_TRUE(app.status_is_error);
    EXPECT_EQ(app.game_config.fsr_sharpness, 60);
    EXPECT_EQ(read_text(fixture.dir / "launcher.json"), "{}");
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
  EXPECT_EQ(app.status, "Launcher v1.0.0 \u2022 Ready");
  EXPECT_FALSE(app.status_is_error);
  EXPECT_EQ(load_launcher_prefs(fixture.dir / "launcher.json").skip_launcher, true);

  std::filesystem::permissions(fixture.dir / "launcher.json", std::filesystem::perms(0444));
  app.prefs.skip_launcher = false;
  app.save_prefs_after_toggle();
  EXPECT_EQ(app.status, "Failed saving launcher.json: " + testing::access_denied_text());
  EXPECT_TRUE(app.status_is_error);
  EXPECT_FALSE(app.prefs.skip_launcher);
  EXPECT_EQ(load_launcher_prefs(fixture.dir / "launcher.json").skip_launcher, true);
}

}  // namespace
}  // namespace vellomar
