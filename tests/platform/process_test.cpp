#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <thread>

#if !defined(_WIN32)
#include <sys/wait.h>
#endif

#include "platform/os_error.h"
#include "support/fake_game.h"
#include "support/scoped_environment.h"
#include "support/test_support.h"

// The program started here is the game stand-in (support/fake_game.h), a shell script on POSIX
// systems and a Windows program of the tests' own on Windows: it records the arguments it
// received, its working folder and BRN_ASSERT_CONTINUE, and exits with a chosen status.

namespace vellomar::platform {
namespace {

using vellomar::testing::GameRun;
using vellomar::testing::install_fake_game;
using vellomar::testing::recorded_game_run;
using vellomar::testing::ScopedEnvironment;
using vellomar::testing::TempDir;

using Args = std::vector<std::string>;

std::filesystem::path game_in(const std::filesystem::path& folder) {
  return folder / "Burnout_PC.exe";
}

TEST(RunProcess, PassesEachArgumentExactlyInTheFolderGivenAndGivesTheStatus) {
  TempDir dir;
  install_fake_game(dir / "game", 7);
  std::filesystem::create_directory(dir / "work");
  ProcessSpec process;
  process.program = game_in(dir / "game");
  // Empty ones, spaces, quotation marks and backslashes (which Windows' command line must
  // escape, and only before a quotation mark), option-like ones and text beyond ASCII.
  process.arguments = {"one",
                       "",
                       "two words",
                       "--",
                       "-x",
                       "tab\there",
                       "say \"hi\"",
                       "\"",
                       "C:\\a folder\\",
                       "\\\\server\\share",
                       "back\\\\\"slash",
                       "\\",
                       "Zo\u00eb \u2713 \u65e5\u672c"};
  process.working_dir = dir / "work";
  Result<int> status = run_process_and_wait(process);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status, 7);
  std::optional<GameRun> run = recorded_game_run(dir / "game");
  ASSERT_TRUE(run);
  EXPECT_EQ(run->arguments, process.arguments);
  EXPECT_EQ(run->working_dir, (dir / "work").string());
}

TEST(RunProcess, TheProgramGetsTheLaunchersEnvironmentWithTheAdditionsOnTop) {
  struct Case {
    std::optional<std::string> own_value;
    std::optional<std::pair<std::string, std::string>> addition;
    std::optional<std::string> program_sees;
  };
  const Case cases[] = {
    {std::nullopt, std::nullopt, std::nullopt},
    {"inherited", std::nullopt, "inherited"},
    {"inherited", std::pair<std::string, std::string>{"BRN_ASSERT_CONTINUE", "added"}, "added"},
    {std::nullopt, std::pair<std::string, std::string>{"BRN_ASSERT_CONTINUE", ""}, ""},
    {std::nullopt, std::pair<std::string, std::string>{"BRN_ASSERT_CONTINUE", "Zo\u00eb"},
     "Zo\u00eb"},
#if defined(_WIN32)
    // Windows' variable names ignore letter case: this replaces the inherited one.
    {"inherited", std::pair<std::string, std::string>{"brn_assert_continue", "added"}, "added"},
#endif
  };
  for (const Case& c : cases) {
    ScopedEnvironment own("BRN_ASSERT_CONTINUE", c.own_value);
    TempDir dir;
    install_fake_game(dir.path());
    ProcessSpec process;
    process.program = game_in(dir.path());
    if (c.addition) process.environment_additions = {*c.addition};
    Result<int> status = run_process_and_wait(process);
    ASSERT_TRUE(status) << status.error();
    std::optional<GameRun> run = recorded_game_run(dir.path());
    ASSERT_TRUE(run);
    EXPECT_EQ(run->assert_continue, c.program_sees)
        << c.own_value.value_or("(unset)") << " + " << (c.addition ? c.addition->first : "");
    EXPECT_EQ(environment_variable("BRN_ASSERT_CONTINUE"), c.own_value)
        << "the launcher's own environment is left as it was";
  }
}

TEST(RunProcess, ReportsAMissingProgramOrFolderWithTheSystemsText) {
  TempDir dir;
  install_fake_game(dir.path());
  ProcessSpec missing_program;
  missing_program.program = dir / "absent.exe";
  Result<int> status = run_process_and_wait(missing_program);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), testing::not_found_text());

  ProcessSpec missing_folder;
  missing_folder.program = game_in(dir.path());
  missing_folder.working_dir = dir / "absent-folder";
  status = run_process_and_wait(missing_folder);
  ASSERT_FALSE(status);
#if defined(_WIN32)
  EXPECT_EQ(status.error(),
            os_error_text(267));  // ERROR_DIRECTORY: "The directory name is invalid."
#else
  EXPECT_EQ(status.error(), testing::folder_missing_text());
#endif
  EXPECT_FALSE(recorded_game_run(dir.path()));
}

#if defined(_WIN32)
// The system's text for a file that is no program names it by a placeholder ("%1 is not a
// valid Win32 application."): the player sees the file's own name there.
TEST(RunProcess, AFileThatIsNoProgramIsNamedInTheError) {
  TempDir dir;
  ProcessSpec not_a_program;
  not_a_program.program = dir / "Burnout_PC.exe";
  testing::write_text(not_a_program.program, "not a program");
  Result<int> status = run_process_and_wait(not_a_program);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().find("%1"), std::string::npos) << status.error();
  EXPECT_EQ(status.error(), testing::not_a_program_text(not_a_program.program));
  EXPECT_NE(status.error().find("Burnout_PC.exe"), std::string::npos) << status.error();
}
#endif

TEST(RunProcess, ARelativeProgramIsFoundFromTheLaunchersFolderNotTheChildsFolder) {
  TempDir dir;
  install_fake_game(dir / "games" / "bp");
  ProcessSpec process;
  process.program = std::filesystem::path("games") / "bp" / "Burnout_PC.exe";
  process.working_dir = std::filesystem::path("games") / "bp";

  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  Result<int> status = run_process_and_wait(process);
  std::filesystem::current_path(before);
  ASSERT_TRUE(status) << status.error();
  std::optional<GameRun> run = recorded_game_run(dir / "games" / "bp");
  ASSERT_TRUE(run);
  EXPECT_EQ(run->working_dir, (dir / "games" / "bp").string());
}

TEST(StartProcessDetached, ReturnsWhileTheProgramRunsAndLeavesNothingBehind) {
  TempDir dir;
  // The program is held until this file exists, so a start that waited would take 20 s and
  // find the record already written.
  const std::filesystem::path release = dir / "release";
  install_fake_game(dir / "game", 0, release);
  ProcessSpec process;
  process.program = game_in(dir / "game");
  process.arguments = {"detached"};
  Result<void> started = start_process_detached(process);
  ASSERT_TRUE(started) << started.error();
  EXPECT_FALSE(recorded_game_run(dir / "game"));
  testing::write_text(release, "");

  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::optional<GameRun> run;
  while (!(run = recorded_game_run(dir / "game")) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(run);
  EXPECT_EQ(run->arguments, Args{"detached"});

#if !defined(_WIN32)
  // POSIX only: an ended child stays a zombie until its parent collects it. (Windows keeps no
  // such record; start_process_detached closes the process handle at once.) Peek without
  // reaping: once the background reaper has collected the child, no child is left.
  bool zombie = true;
  while (zombie && std::chrono::steady_clock::now() < deadline) {
    siginfo_t info{};
    zombie = ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
    if (zombie) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(zombie) << "a finished child was never reaped";
#endif
}

}  // namespace
}  // namespace vellomar::platform
