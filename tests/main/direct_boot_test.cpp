// The direct boot, driven through the real executable with a stand-in game that records how
// it was started.

#include <gtest/gtest.h>

#include <algorithm>

#include "main/update_scenario.h"
#include "support/fake_game.h"
#include "support/test_server.h"
#include "support/test_support.h"
#include "support/zip_fixtures.h"

namespace vellomar {
namespace {

using Args = std::vector<std::string>;
using testing::GameRun;
using testing::install_fake_game;
using testing::install_launcher_copy;
using testing::ProgramRun;
using testing::read_text;
using testing::recorded_game_run;
using testing::run_program;
using testing::TempDir;
using testing::write_text;

// No server listens on port 1 of this machine.
const std::string kUnreachable = "http://127.0.0.1:1/latest.json";

// Collects every entry under the folder, subfolders included, as a path relative to it, and sorts
// the names so that two listings compare equal whatever order the directory walk used.
std::vector<std::string> listing(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    names.push_back(std::filesystem::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

// A launcher folder of its own and a game folder holding the stand-in game, which exits 7.
class DirectBoot : public ::testing::Test {
 protected:
  // The members are built in the order they are declared, so dir_ exists before launcher_ and
  // game_ build their paths inside it; moving dir_ below them would make these initializers use an
  // unbuilt folder.
  DirectBoot() : launcher_(install_launcher_copy(dir_ / "launcher")), game_(dir_ / "game") {
    install_fake_game(game_, 7);
  }

  void write_prefs(const std::string& json) {
    write_text(dir_ / "launcher" / "launcher.json", json);
  }

  // Slot 5 is active in config.ini; slots 3 and 5 have names of their own.
  void write_game_files() {
    // Only slot 1 gets its name from config.ini, and slots 3 and 5 get theirs from slot.ini; slot
    // 8 has neither, so it boots with no name.
    write_text(game_ / "config.ini", "[Profile]\r\nSaveSlot=5\r\nSlot1Name=One\r\n");
    write_text(game_ / "Memcard" / "Slot3" / "slot.ini", "[Slot]\r\nId=3\r\nLicenseName=Three\r\n");
    write_text(game_ / "Memcard" / "Slot5" / "slot.ini", "[Slot]\r\nId=5\r\nLicenseName=Five\r\n");
  }

  // Deleting the old record means recorded_game_run sees only this launch, which looping tests
  // rely on. Unsetting BRN_ASSERT_CONTINUE means the "1" the game receives must come from the
  // launcher itself. The options are taken by value, so the caller's copy is not changed.
  ProgramRun boot(Args args, testing::RunOptions options = {}) {
    std::filesystem::remove(testing::game_record_path(game_));
    options.unset_environment.push_back("BRN_ASSERT_CONTINUE");
    return run_program(launcher_, args, options);
  }

  // Must stay the first member: launcher_ and game_ are initialized from it.
  TempDir dir_;
  std::filesystem::path launcher_;
  std::filesystem::path game_;
};

TEST_F(DirectBoot, HandsTheGameSlotNameVideosAndExtrasAndIgnoresItsExitStatus) {
  write_prefs(R"({"skip_videos": true, "auto_update": false})");
  write_game_files();
  std::vector<std::string> game_files = listing(game_);
  std::string config_before = read_text(game_ / "config.ini");

  // The name is padded with spaces, -windowed comes before "--", and "--help" after it is not
  // acted on by the launcher; all of them reach the game as extras, unchanged.
  ProgramRun run =
      boot({"--skip-launcher", "--game-dir", game_.string(), "--save-slot", "3", "--player-name",
            " Kim Lee ", "-windowed", "--", "", "two words", "--help"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "");
  std::optional<GameRun> game = recorded_game_run(game_);
  ASSERT_TRUE(game);
  // -skipvideos comes from the skip_videos preference and is placed after the slot and name but
  // before every extra, the empty one included.
  EXPECT_EQ(game->arguments, (Args{"--save-slot", "3", "--player-name", "Kim Lee", "-skipvideos",
                                   "-windowed", "", "two words", "--help"}));
  // The recorded folder is the resolved one, so the expected value is canonicalized too.
  EXPECT_EQ(game->working_dir, std::filesystem::canonical(game_).string());
  EXPECT_EQ(game->assert_continue, "1");

  // The command line served this one launch: config.ini, slot.ini and launcher.json stay.
  game_files.push_back("game-run.txt");
  std::sort(game_files.begin(), game_files.end());
  EXPECT_EQ(listing(game_), game_files);
  EXPECT_EQ(read_text(game_ / "config.ini"), config_before);
  EXPECT_EQ(read_text(game_ / "Memcard" / "Slot3" / "slot.ini"),
            "[Slot]\r\nId=3\r\nLicenseName=Three\r\n");
  EXPECT_EQ(read_text(dir_ / "launcher" / "launcher.json"),
            R"({"skip_videos": true, "auto_update": false})");
}

TEST_F(DirectBoot, TakesTheSlotFromTheCommandLineOnlyWithinOneToEight) {
  write_prefs(R"({"auto_update": false})");
  write_game_files();
  struct Case {
    Args args;
    Args game_sees;
  };
  // Slots 9, 0 and "x" are outside 1 to 8 or not numbers, so each falls back to config.ini's slot
  // 5 and that slot's name. An empty "--player-name=" suppresses the name altogether rather than
  // falling back.
  const Case cases[] = {
      {{"--save-slot", "3"}, {"--save-slot", "3", "--player-name", "Three"}},
      {{"--save-slot", "8"}, {"--save-slot", "8"}},
      {{"--save-slot", "9"}, {"--save-slot", "5", "--player-name", "Five"}},
      {{"--save-slot", "0"}, {"--save-slot", "5", "--player-name", "Five"}},
      {{"--save-slot", "x"}, {"--save-slot", "5", "--player-name", "Five"}},
      {{}, {"--save-slot", "5", "--player-name", "Five"}},
      {{"--save-slot", "1"}, {"--save-slot", "1", "--player-name", "One"}},
      // The name as typed: trimmed by the launch, never cleaned.
      {{"--save-slot", "3", "--player-name", "\tZo\u00eb \u00A0"},
       {"--save-slot", "3", "--player-name", "Zo\u00eb"}},
      // Given but empty: the slot's name is not used instead.
      {{"--player-name="}, {"--save-slot", "5"}},
  };
  for (const Case& c : cases) {
    // Every case starts from the short "--skip" form; boot clears the record first, so each case
    // checks only its own launch.
    Args args{"--skip", "--game-dir", game_.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProgramRun run = boot(args);
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::optional<GameRun> game = recorded_game_run(game_);
    ASSERT_TRUE(game) << run.err;
    EXPECT_EQ(game->arguments, c.game_sees) << ::testing::PrintToString(c.args);
  }
}

TEST_F(DirectBoot, WithoutConfigIniBootsSlotOneUnderItsOwnName) {
  write_prefs(R"({"auto_update": false})");
  // With no config.ini, the name comes from Memcard/slot.ini itself rather than from a Slot1
  // folder. Plain LF line endings are read, and the padded name is trimmed.
  write_text(game_ / "Memcard" / "slot.ini", "[Slot]\nLicenseName=  Solo Driver  \n");
  ProgramRun run = boot({"--skip-launcher", "--game-dir", game_.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  ASSERT_TRUE(recorded_game_run(game_));
  EXPECT_EQ(recorded_game_run(game_)->arguments,
            (Args{"--save-slot", "1", "--player-name", "Solo Driver"}));
  // Reading the slot settings does not create config.ini.
  EXPECT_FALSE(std::filesystem::exists(game_ / "config.ini"));
}

TEST_F(DirectBoot, AFailedUpdateIsReportedAndTheInstalledGameBootsAnyway) {
  const std::string url = "\"manifest_url\": \"" + kUnreachable + "\"";
  struct Case {
    std::string prefs;
    Args args;
    bool updates;
  };
  // The flags decide in each case: "--no-auto-update" overrides a true auto_update preference, and
  // "--update" overrides a false one. "--direct" and the skip_launcher preference each boot
  // without the window.
  const Case cases[] = {
      {"{" + url + "}", {"--skip-launcher"}, true},  // auto_update defaults to on
      {R"({"skip_launcher": true, )" + url + "}", {}, true},
      {R"({"skip_launcher": true, "auto_update": true, )" + url + "}", {"--no-auto-update"}, false},
      {R"({"auto_update": false, )" + url + "}", {"--direct", "--update"}, true},
      {R"({"auto_update": false, )" + url + "}", {"--skip"}, false},
  };
  for (const Case& c : cases) {
    write_prefs(c.prefs);
    Args args{"--game-dir", game_.string()};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProgramRun run = boot(args);
    std::string label = c.prefs + " " + ::testing::PrintToString(c.args);
    EXPECT_EQ(run.exit_code, 0) << label;
    EXPECT_TRUE(recorded_game_run(game_)) << label;
    // In every case, launcher.json stays byte for byte as it was written.
    EXPECT_EQ(read_text(dir_ / "launcher" / "launcher.json"), c.prefs) << label;
    if (!c.updates) {
      EXPECT_EQ(run.err, "") << label;
      continue;
    }
    std::vector<std::string> lines = testing::lines_of(run.err);
    // A failed update adds exactly two lines. The connection error in the middle of the second
    // line varies by system, so only its start and end are compared.
    ASSERT_EQ(lines.size(), 2u) << run.err;
    EXPECT_EQ(lines[0], "[vellomar] Checking " + kUnreachable + " for updates...");
    const std::string skipped =
        "[vellomar] Auto-update skipped (Failed to reach update server: Connection Failed: ";
    EXPECT_EQ(lines[1].rfind(skipped, 0), 0u) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("); booting installed game.")) << lines[1];
  }
}

TEST_F(DirectBoot, InstallsAWaitingRuntimeUpdateBeforeBooting) {
  const std::filesystem::path archive = testing::zip_fixtures_dir() / "skip_order.zip";
  // The manifest offers version 2.0.0 and carries the archive's SHA-256. The archive and the
  // manifest come from two separate servers, so the download follows the URL given in the
  // manifest.
  testing::TestServer files(testing::ServedRoutes{{.path = "/runtime.zip", .body_file = archive}});
  testing::TestServer server(
      testing::ServedRoutes{{.path = "/latest.json",
                             .body = testing::release_manifest({"2.0.0", files.url("/runtime.zip"),
                                                                testing::sha256sum(archive)})}});
  write_prefs(R"({"manifest_url": ")" + server.url("/latest.json") + "\"}");

  ProgramRun run = boot({"--skip-launcher", "--game-dir", game_.string()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // The install must finish and report 100% before the game is launched. x.txt and
  // .vellomar-runtime.json show that the archive was unpacked into the game folder.
  EXPECT_EQ(testing::lines_of(run.err).back(), "[vellomar] 100% Runtime v2.0.0 installed!");
  EXPECT_EQ(read_text(game_ / "x.txt"), "content of x.txt");
  EXPECT_TRUE(std::filesystem::exists(game_ / ".vellomar-runtime.json"));
  ASSERT_TRUE(recorded_game_run(game_)) << run.err;
  // No config.ini or slot.ini exists here, so the launch gets slot 1 and no name.
  EXPECT_EQ(recorded_game_run(game_)->arguments, (Args{"--save-slot", "1"}));
}

TEST_F(DirectBoot, ShowLauncherWinsOverTheSkipPreference) {
  write_prefs(R"({"skip_launcher": true})");
  // The window is chosen; without any display it cannot open.
  ProgramRun run = boot({"--show-launcher", "--game-dir", game_.string()},
                        {.unset_environment = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}});
  EXPECT_FALSE(recorded_game_run(game_));
  // Display libraries may say why before it (Wayland's client does); the launcher's own line
  // comes last.
  ASSERT_FALSE(testing::lines_of(run.err).empty());
  EXPECT_TRUE(testing::lines_of(run.err).back().starts_with("Failed to open launcher window: "))
      << run.err;
  // A window that cannot open ends the run with status 1, and the game is never started.
  EXPECT_EQ(run.exit_code, 1);
}

TEST_F(DirectBoot, AMissingGameIsReportedWithStatusOne) {
  std::filesystem::remove(game_ / "Burnout_PC.exe");
  ProgramRun run = boot({"--skip-launcher", "--no-auto-update", "--game-dir", game_.string()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "[vellomar] Burnout_PC.exe not found in " + game_.string() +
                         ". Run Updates to download the latest runtime.\n");
  // No mode writes a launcher.json that was not there.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "launcher" / "launcher.json"));
}

TEST_F(DirectBoot, ARelativeGameFolderIsTakenFromTheWorkingFolder) {
  // "game" is relative, and it resolves against the launcher's working folder dir_, not against
  // the launcher's own folder.
  ProgramRun run = boot({"--skip-launcher", "--no-auto-update", "--game-dir", "game"},
                        {.working_dir = dir_.path()});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  std::optional<GameRun> game = recorded_game_run(game_);
  ASSERT_TRUE(game);
  EXPECT_EQ(game->working_dir, std::filesystem::canonical(game_).string());
  EXPECT_EQ(game->arguments, (Args{"--save-slot", "1"}));
}

TEST_F(DirectBoot, TheGameInheritsAnAssertSettingOfTheLaunchersEnvironment) {
  testing::RunOptions options;
  options.environment = {{"BRN_ASSERT_CONTINUE", "0"}};
  std::filesystem::remove(testing::game_record_path(game_));
  // run_program is called directly because boot would unset the variable. The game sees the
  // launcher's "0" instead of the default "1".
  ProgramRun run = run_program(
      launcher_, {"--skip-launcher", "--no-auto-update", "--game-dir", game_.string()}, options);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  ASSERT_TRUE(recorded_game_run(game_));
  EXPECT_EQ(recorded_game_run(game_)->assert_continue, "0");
}

}  // namespace
}  // namespace vellomar
