#include "platform/console.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "support/console_screen.h"
#include "support/test_support.h"

namespace vellomar::platform {
namespace {

using vellomar::testing::ProgramRun;
using vellomar::testing::read_text;
using vellomar::testing::run_program;
using vellomar::testing::StreamTo;
using vellomar::testing::TempDir;

#if !defined(_WIN32)
// POSIX only: the descriptor numbers of absent streams are handed to the next files opened, a
// fault Windows' handles do not have.
TEST(PrepareProcess, LinesForAbsentStreamsAreDroppedAndNeverReachFilesOpenedLater) {
  TempDir dir;
  const std::string first = (dir / "first").string();
  const std::string second = (dir / "second").string();
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Started without standard output and standard error, as from a desktop shortcut.
    ::close(STDOUT_FILENO);
    ::close(STDERR_FILENO);
    prepare_process();
    // Without care these would take the numbers 1 and 2 and receive the console lines.
    int a = ::open(first.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int b = ::open(second.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    write_stdout_line("a line for standard output");
    write_stderr_line("a line for standard error");
    ::_exit(a >= 0 && b >= 0 && ::close(a) == 0 && ::close(b) == 0 ? 0 : 3);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(read_text(first), "");
  EXPECT_EQ(read_text(second), "");
}
#endif

// The lines of the real executable, which is a windowed program on Windows, arrive whole
// through a file or a pipe; without any standard streams it still ends with its status. (Its
// update report goes the same ways: tests/main/update_report_test.cpp.)
TEST(ConsoleLines, TheLaunchersLinesReachFilesAndPipesAndItsStatusSurvivesWithout) {
  TempDir dir;
  const std::filesystem::path launcher = testing::install_launcher_copy(dir.path());
  // The update check goes to a closed port on this machine: it fails at once, with status 1.
  testing::write_text(dir / "launcher.json",
                      R"({"manifest_url": "http://127.0.0.1:1/latest.json"})");
  const std::vector<std::string> check = {"--check-update", "--game-dir", (dir / "game").string()};
  const std::string failed = "Update check failed: Failed to reach update server: ";
  const std::string version = "vellomar-launcher 1.0.0\n";
  struct Case {
    std::vector<std::string> args;
    StreamTo out, err;
    int status;
    std::string out_text;
    std::string err_start;
  };
  const Case cases[] = {
      {{"--version"}, StreamTo::file, StreamTo::file, 0, version, ""},
      {{"--version"}, StreamTo::file, StreamTo::pipe, 0, version, ""},
      {{"--version"}, StreamTo::file, StreamTo::closed, 0, version, ""},
      {{"--version"}, StreamTo::closed, StreamTo::closed, 0, "", ""},
      {check, StreamTo::file, StreamTo::file, 1, "", failed},
      {check, StreamTo::pipe, StreamTo::closed, 1, "", ""},
      {check, StreamTo::closed, StreamTo::closed, 1, "", ""},
  };
  for (const Case& c : cases) {
    ProgramRun run = run_program(
        launcher, c.args, {.working_dir = dir.path(), .stdout_to = c.out, .stderr_to = c.err});
    SCOPED_TRACE(c.args[0] + " out " + std::to_string(static_cast<int>(c.out)) + " err " +
                 std::to_string(static_cast<int>(c.err)));
    EXPECT_EQ(run.exit_code, c.status);
    EXPECT_EQ(run.out, c.out_text);
    EXPECT_EQ(run.err.rfind(c.err_start, 0), 0u) << run.err;
    // One whole line when there is one at all.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), c.err_start.empty() ? 0 : 1)
        << run.err;
  }
}

#if defined(_WIN32)
std::filesystem::path console_lines_program() {
  return VELLOMAR_CONSOLE_LINES;
}

// tests/helpers/console_lines_windows.cpp, a windowed program like the launcher, writes the
// lines it is given; started through itself ("start"), it first goes through a windowed
// parent, which hands on the standard handles it has and opens no console.
TEST(ConsoleLines, AWindowedProgramsLinesReachItsFilesAndPipesExactlyOrAreDropped) {
  const std::string out_line = "Zo\u00eb f\u00e4hrt \u2713 \u65e5\u672c\u8a9e \U0001F3AE";
  const std::string err_line = "not text: \xED\xA0\x80 end";  // a lone surrogate
  const std::string err_shown = "not text: \uFFFD\uFFFD\uFFFD end";
  struct Case {
    bool through_parent;
    StreamTo out, err;
  };
  const Case cases[] = {
      {false, StreamTo::file, StreamTo::file},     {false, StreamTo::pipe, StreamTo::pipe},
      {false, StreamTo::file, StreamTo::closed},   {false, StreamTo::closed, StreamTo::pipe},
      {false, StreamTo::closed, StreamTo::closed}, {true, StreamTo::file, StreamTo::pipe},
      {true, StreamTo::closed, StreamTo::file},    {true, StreamTo::closed, StreamTo::closed},
  };
  const std::filesystem::path program = console_lines_program();
  for (const Case& c : cases) {
    std::vector<std::string> args = {"write", out_line, err_line};
    if (c.through_parent) args.insert(args.begin(), {"start", program.string()});
    ProgramRun run = run_program(program, args, {.stdout_to = c.out, .stderr_to = c.err});
    SCOPED_TRACE((c.through_parent ? "through a parent: out " : "out ") +
                 std::to_string(static_cast<int>(c.out)) + " err " +
                 std::to_string(static_cast<int>(c.err)));
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, c.out == StreamTo::closed ? "" : out_line + "\n");
    EXPECT_EQ(run.err, c.err == StreamTo::closed ? "" : err_shown + "\n");
  }
}

// A stream the program was started without goes to the console of the program that started
// it, while the other stream keeps its redirect. Only a test program run in a terminal has a
// console it can read back (ctest windows_console_in_a_terminal, which sets
// VELLOMAR_EXPECT_CONSOLE); run otherwise, the test is skipped.
TEST(ConsoleLines, AStreamWithoutAHandleWritesToTheConsoleOfTheProgramThatStartedIt) {
  if (!testing::clear_console_screen()) {
    ASSERT_EQ(std::getenv("VELLOMAR_EXPECT_CONSOLE"), nullptr) << "no console to read";
    GTEST_SKIP() << "no console that can be read back (not run in a terminal)";
  }
  const std::string out_line = "Zo\u00eb f\u00e4hrt \u2713 \u65e5\u672c";
  ProgramRun run = run_program(console_lines_program(), {"write", out_line, "to the pipe"},
                               {.stdout_to = StreamTo::closed, .stderr_to = StreamTo::pipe});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "to the pipe\n");
  std::string screen = testing::console_screen_text().value_or("");
  EXPECT_EQ(screen.rfind(out_line + "\n\n", 0), 0u) << screen;

  // The launcher too, started with no handles at all.
  ASSERT_TRUE(testing::clear_console_screen());
  TempDir dir;
  run = run_program(testing::install_launcher_copy(dir.path()), {"--help"},
                    {.stdout_to = StreamTo::closed, .stderr_to = StreamTo::closed});
  EXPECT_EQ(run.exit_code, 0);
  screen = testing::console_screen_text().value_or("");
  EXPECT_EQ(screen.rfind("Vellomar Launcher v1.0.0\nUsage: vellomar-launcher [OPTIONS]", 0), 0u)
      << screen;
}

// No standard handles and no console anywhere (run from ctest, the windowed parent has none to
// lend): the lines go nowhere, and the launcher neither fails nor crashes for it.
TEST(ConsoleLines, WithNeitherHandlesNorAConsoleTheLauncherEndsWithItsOwnStatus) {
  TempDir dir;
  const std::string launcher = testing::install_launcher_copy(dir.path()).string();
  testing::write_text(dir / "launcher.json",
                      R"({"manifest_url": "http://127.0.0.1:1/latest.json"})");
  struct Case {
    std::vector<std::string> args;
    int status;
  };
  const Case cases[] = {
      {{"--version"}, 0},
      {{"--help"}, 0},
      {{"--check-update", "--game-dir", (dir / "game").string()}, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"start", launcher};
    args.insert(args.end(), c.args.begin(), c.args.end());
    ProgramRun run = run_program(console_lines_program(), args,
                                 {.stdout_to = StreamTo::closed, .stderr_to = StreamTo::closed});
    EXPECT_EQ(run.exit_code, c.status) << c.args[0];
  }
}
#endif

}  // namespace
}  // namespace vellomar::platform
