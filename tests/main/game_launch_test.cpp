#include "main/launch/game_launch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "platform/process.h"
#include "platform/utf8_path.h"
#include "support/fake_game.h"
#include "support/scoped_environment.h"
#include "support/test_support.h"

namespace vellomar {
namespace {

using Args = std::vector<std::string>;
using testing::GameRun;
using testing::install_fake_game;
using testing::recorded_game_run;
using testing::ScopedEnvironment;
using testing::TempDir;

#if defined(_WIN32)
constexpr const char* kSeparator = "\\";
#else
constexpr const char* kSeparator = "/";
#endif

// "Spiele" and one unit that is not text: a lone surrogate on Windows (NTFS names may hold
// one), a Latin-1 byte on POSIX.
std::filesystem::path odd_folder_name() {
#if defined(_WIN32)
  return std::wstring{L'S', L'p', L'i', L'e', L'l', L'e', wchar_t(0xDC01)};
#else
  return "Spiele\xE9";
#endif
}

TEST(GameArguments, AddsSlotNameAndVideoSwitchBeforeTheExtraArguments) {
  struct Case {
    const char* name;
    LaunchRequest request;
    Args expected;
  };
  const Case cases[] = {
      {"slot of spaces only", {.save_slot = "   "}, {}},
      {"slot 3", {.save_slot = "3"}, {"--save-slot", "3"}},
      {"slot trimmed", {.save_slot = "\t3 \u3000"}, {"--save-slot", "3"}},
      {"name trimmed",
       {.save_slot = "1", .player_name = " Kim "},
       {"--save-slot", "1", "--player-name", "Kim"}},
      {"name with a space inside", {.player_name = " Kim Lee\u00A0"}, {"--player-name", "Kim Lee"}},
      {"name not cleaned", {.player_name = "Zo\u00eb~"}, {"--player-name", "Zo\u00eb~"}},
      {"empty name", {.save_slot = "2", .player_name = ""}, {"--save-slot", "2"}},
      {"videos and extras last",
       {.save_slot = "4", .player_name = "Ada", .extra_args = {"A", "B"}, .skip_videos = true},
       {"--save-slot", "4", "--player-name", "Ada", "-skipvideos", "A", "B"}},
      {"extras unchanged, empty ones kept",
       {.extra_args = {"", " padded ", "--save-slot", "two words"}},
       {"", " padded ", "--save-slot", "two words"}},
      {"wine changes nothing",
       {.save_slot = "1", .wine_binary = "/usr/bin/wine"},
       {"--save-slot", "1"}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(game_arguments(c.request), c.expected) << c.name;
}

TEST(LaunchGame, StartsTheGameInItsFolderWithEveryArgumentWholeAndWaits) {
  ScopedEnvironment unset("BRN_ASSERT_CONTINUE", std::nullopt);
  TempDir dir;
  install_fake_game(dir.path(), 7);
  LaunchRequest request{.game_dir = dir.path(),
                        .save_slot = "3",
                        .player_name = " Kim Lee ",
                        .wine_binary = "/opt/proton/proton",
                        .extra_args = {"", "two words", "-windowed"},
                        .skip_videos = true};
  Result<void> launched = launch_game(request, true);
  ASSERT_TRUE(launched) << launched.error();  // the game's status 7 is no failure
  // Waiting means the record is complete the moment launch_game returns.
  std::optional<GameRun> run = recorded_game_run(dir.path());
  ASSERT_TRUE(run);
  EXPECT_EQ(run->arguments, (Args{"--save-slot", "3", "--player-name", "Kim Lee", "-skipvideos", "",
                                  "two words", "-windowed"}));
  EXPECT_EQ(run->working_dir, std::filesystem::canonical(dir.path()).string());
}

// Windows hands a program one command line that its C runtime splits again: quotation marks,
// backslashes before them, trailing backslashes, tabs and empty arguments must all come back
// as they went in, from a folder whose name has a space and letters beyond ASCII.
TEST(LaunchGame, HandsOverArgumentsThatNeedQuotingExactlyFromANonAsciiFolder) {
  ScopedEnvironment unset("BRN_ASSERT_CONTINUE", std::nullopt);
  TempDir dir;
  std::filesystem::path game_dir = dir / platform::path_from_utf8("Spiele \xC3\x9C\xE6\xB8\xB8");
  install_fake_game(game_dir);
  const Args extra = {"say \"hi\"",
                      "a\\\"b",
                      "C:\\Program Files\\",
                      "ends\\",
                      "\t",
                      "",
                      "\\\\server\\share",
                      "x\"",
                      "Gr\xC3\xBC\xC3\x9F"
                      "e",
                      "--player-name"};
  Result<void> launched = launch_game(
      {.game_dir = game_dir, .save_slot = "2", .player_name = "Jo \"Ace\"", .extra_args = extra},
      true);
  ASSERT_TRUE(launched) << launched.error();
  std::optional<GameRun> run = recorded_game_run(game_dir);
  ASSERT_TRUE(run);
  Args expected = {"--save-slot", "2", "--player-name", "Jo \"Ace\""};
  expected.insert(expected.end(), extra.begin(), extra.end());
  EXPECT_EQ(run->arguments, expected);
  EXPECT_EQ(run->working_dir, std::filesystem::canonical(game_dir).string());
}

// The game folder's name may be no text at all, as a folder listing or the launcher's own
// location can hand it over; the game still starts there.
TEST(LaunchGame, StartsTheGameFromAFolderWhoseNameIsNotText) {
  if (!testing::lone_surrogate_names_work())
    GTEST_SKIP() << "this system (Wine) cannot store a name holding a lone surrogate";
  ScopedEnvironment unset("BRN_ASSERT_CONTINUE", std::nullopt);
  TempDir dir;
  std::filesystem::path game_dir = dir / odd_folder_name();
  install_fake_game(game_dir);
  Result<void> launched = launch_game({.game_dir = game_dir, .save_slot = "5"}, true);
  ASSERT_TRUE(launched) << launched.error();
  std::optional<GameRun> run = recorded_game_run(game_dir);
  ASSERT_TRUE(run);
  EXPECT_EQ(run->arguments, (Args{"--save-slot", "5"}));
  EXPECT_EQ(run->working_dir, platform::utf8_from_path(std::filesystem::canonical(game_dir)));
}

TEST(LaunchGame, SetsAssertContinueOnlyWhenTheLauncherHasNoTextForIt) {
  struct Case {
    std::optional<std::string> launcher_value;
    std::string game_sees;
  };
  const Case cases[] = {
    {std::nullopt, "1"},
    {"0", "0"},
    {"", ""},
    {"yes please", "yes please"},
#if defined(_WIN32)
    {"\xED\xA0\x80", "1"},  // a lone surrogate, not text: replaced for the game
#else
    {"\xFF\xFE", "1"},                              // not text: replaced for the game
#endif
  };
  for (const Case& c : cases) {
    ScopedEnvironment variable("BRN_ASSERT_CONTINUE", c.launcher_value);
    TempDir dir;
    install_fake_game(dir.path());
    Result<void> launched = launch_game({.game_dir = dir.path()}, true);
    ASSERT_TRUE(launched) << launched.error();
    std::optional<GameRun> run = recorded_game_run(dir.path());
    ASSERT_TRUE(run);
    EXPECT_EQ(run->assert_continue, c.game_sees) << c.launcher_value.value_or("(unset)");
    EXPECT_EQ(platform::environment_variable("BRN_ASSERT_CONTINUE"), c.launcher_value)
        << "the launcher's own environment is left as it was";
  }
}

TEST(LaunchGame, SaysTheGameIsMissingBeforeLookingAtAnythingElse) {
  TempDir dir;
  const std::string advice = ". Run Updates to download the latest runtime.";
  struct Case {
    std::filesystem::path game_dir;
    std::string shown;
  };
  std::filesystem::create_directories(dir / "with-folder" / "Burnout_PC.exe");
  std::filesystem::create_directories(dir / "empty");
  // A folder name that is not text is shown with U+FFFD in its place (where the system cannot
  // store the name, the folder is absent, which reads the same).
  std::filesystem::path odd_name = dir / odd_folder_name();
  if (testing::lone_surrogate_names_work()) std::filesystem::create_directories(odd_name);
  const std::vector<Case> cases = {
      {dir / "empty", (dir / "empty").string()},
      {dir / "with-folder", (dir / "with-folder").string()},
      {dir / "absent", (dir / "absent").string()},
      {odd_name, (dir / "Spiele").string() + "\uFFFD"},
      {odd_name / "inner", (dir / "Spiele").string() + "\uFFFD" + kSeparator + "inner"},
  };
  for (const Case& c : cases) {
    Result<void> launched = launch_game({.game_dir = c.game_dir, .save_slot = "1"}, true);
    ASSERT_FALSE(launched) << c.shown;
    EXPECT_EQ(launched.error(), "Burnout_PC.exe not found in " + c.shown + advice);
  }
}

TEST(LaunchGame, ReportsAGameTheSystemRefusesToStart) {
  TempDir dir;
  install_fake_game(dir.path());
#if defined(_WIN32)
  testing::write_text(dir / "Burnout_PC.exe", "not a program");
  const std::string refusal = testing::not_a_program_text(dir / "Burnout_PC.exe");
#else
  ::chmod((dir / "Burnout_PC.exe").c_str(), 0644);  // not executable
  const std::string refusal = "Permission denied (os error 13)";
#endif
  for (bool wait : {true, false}) {
    Result<void> launched = launch_game({.game_dir = dir.path()}, wait);
    ASSERT_FALSE(launched);
    EXPECT_EQ(launched.error(),
              "Failed to launch " + (dir / "Burnout_PC.exe").string() + ": " + refusal);
  }
  EXPECT_FALSE(recorded_game_run(dir.path()));
}

TEST(LaunchGame, WithoutWaitingReturnsWhileTheGameStillRuns) {
  TempDir dir;
  std::filesystem::path release = dir / "release-the-game";
  install_fake_game(dir.path(), 0, release);
  ASSERT_TRUE(launch_game({.game_dir = dir.path(), .save_slot = "2"}, false));
  // The game is held until the release file exists, so it has not recorded anything yet.
  EXPECT_FALSE(recorded_game_run(dir.path()));
  testing::write_text(release, "");

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::optional<GameRun> run;
  while (!(run = recorded_game_run(dir.path())) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(run);
  EXPECT_EQ(run->arguments, (Args{"--save-slot", "2"}));
}

}  // namespace
}  // namespace vellomar
