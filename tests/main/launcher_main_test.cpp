// Drives the real executable, copied into a folder of the test's own so that its launcher
// folder (launcher.json, the backup file) belongs to the test.

#include "main/launcher_main.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vellomar {
namespace {

using testing::install_launcher_copy;
using testing::ProgramRun;
using testing::run_program;
using testing::TempDir;

// The exact bytes --help must print. Each option name is padded with spaces so that every
// description starts in the same column.
const char* const kUsage =
    "Vellomar Launcher v1.0.0\n"
    "Usage: vellomar-launcher [OPTIONS] [-- EXTRA_GAME_ARGS...]\n"
    "  --skip-launcher            Boot directly into Burnout_PC.exe without showing UI\n"
    "  --auto-update              Check & install launcher/runtime updates before booting\n"
    "  --no-auto-update           Skip update check even if enabled in launcher.json\n"
    "  --update-only              Apply any available updates and exit\n"
    "  --check-update             Print update status as JSON and exit\n"
    "  --game-dir <PATH>          Path to game folder containing Burnout_PC.exe\n"
    "  --save-slot <1..8>         Override active save slot\n"
    "  --player-name <NAME>       Override driver's license name\n"
    "  --wine <PATH>              Override Wine/Proton binary on Linux\n"
    "  --version                  Show version\n";

TEST(UsageLines, DescriptionsStartAfterTwentyNineCharacters) {
  std::vector<std::string> lines = usage_lines();
  ASSERT_EQ(lines.size(), 12u);
  for (size_t i = 2; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i].substr(0, 2), "  ");
    EXPECT_NE(lines[i][29], ' ') << lines[i];
    EXPECT_EQ(lines[i][28], ' ') << lines[i];
  }
}

// --version wins over --help in either order, and -h prints only the usage even beside
// --check-update. Afterwards the folder holds only the launcher copy, with no launcher.json or
// backup written.
TEST(LauncherMain, HelpAndVersionPrintExactlyAndTouchNoFile) {
  TempDir dir;
  auto launcher = install_launcher_copy(dir.path());
  struct Case {
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {{"--help"}, kUsage},
      {{"-h", "--skip-launcher", "--check-update"}, kUsage},
      {{"--version"}, "vellomar-launcher 1.0.0\n"},
      {{"-V"}, "vellomar-launcher 1.0.0\n"},
      {{"--help", "--version"}, "vellomar-launcher 1.0.0\n"},
      {{"--version", "--help"}, "vellomar-launcher 1.0.0\n"},
  };
  for (const Case& c : cases) {
    ProgramRun run = run_program(launcher, c.args, {.working_dir = dir.path()});
    EXPECT_EQ(run.exit_code, 0) << c.args[0];
    EXPECT_EQ(run.out, c.out) << c.args[0];
    EXPECT_EQ(run.err, "") << c.args[0];
  }
  EXPECT_EQ(testing::names_in(dir.path()), std::vector<std::string>{"vellomar-launcher"});
}

// Printing the usage to a closed standard output still exits with 0.
TEST(LauncherMain, AClosedStandardOutputIsNoFailure) {
  TempDir dir;
  auto launcher = install_launcher_copy(dir.path());
  ProgramRun run = run_program(launcher, {"--help"}, {.stdout_to = testing::StreamTo::closed});
  EXPECT_EQ(run.exit_code, 0);
}

// The backup's name is the launcher's name with its extension replaced by "old.exe", so
// launcher.exe becomes launcher.old.exe. The loop rewrites the backup before each mode so that
// every mode is checked on its own.
TEST(LauncherMain, RemovesAStaleBackupInEveryMode) {
  TempDir dir;
  auto launcher = install_launcher_copy(dir.path(), "launcher.exe");
  // The update check goes to a closed port on this machine rather than the default server.
  testing::write_text(dir / "launcher.json",
                      R"({"manifest_url": "http://127.0.0.1:1/latest.json"})");
  for (std::vector<std::string> args :
       {std::vector<std::string>{"--version"}, std::vector<std::string>{"--help"},
        std::vector<std::string>{"--check-update"}}) {
    testing::write_text(dir / "launcher.old.exe", "previous build");
    run_program(launcher, args, {.working_dir = dir.path()});
    EXPECT_FALSE(std::filesystem::exists(dir / "launcher.old.exe")) << args[0];
  }
  // A name without extension gets "old.exe" added.
  auto plain = install_launcher_copy(dir.path(), "vellomar-launcher");
  // Both backups exist before the run, and only the one matching the running executable's name is
  // removed.
  testing::write_text(dir / "vellomar-launcher.old.exe", "previous build");
  testing::write_text(dir / "launcher.old.exe", "another launcher's backup");
  run_program(plain, {"--version"});
  EXPECT_FALSE(std::filesystem::exists(dir / "vellomar-launcher.old.exe"));
  EXPECT_TRUE(std::filesystem::exists(dir / "launcher.old.exe"));
}

}  // namespace
}  // namespace vellomar
