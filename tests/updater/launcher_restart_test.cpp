#include "updater/launcher_restart.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace vellomar {
namespace {

using vellomar::testing::read_text;
using vellomar::testing::run_program;
using vellomar::testing::RunOptions;
using vellomar::testing::TempDir;
using vellomar::testing::write_text;

// The probe (tests/helpers/restart_probe.cpp) calls restart_launcher on VELLOMAR_PROBE_TARGET
// with the arguments it was itself started with, then exits.
const std::filesystem::path kProbe = VELLOMAR_RESTART_PROBE;

// A "new launcher" that records its arguments (NUL-terminated), folder and one variable of
// its environment, and says on standard output that it ran.
std::filesystem::path write_new_launcher(const TempDir& dir) {
#if defined(_WIN32)
  auto program = dir / "new-launcher.exe";
  std::filesystem::copy_file(VELLOMAR_RECORD_ARGUMENTS, program);
  return program;
#else
  auto script = dir / "new-launcher";
  write_text(script,
             "#!/bin/sh\n"
             "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$RECORD_TO.tmp\"\n"
             "printf '%s' \"$(pwd)\" > \"$RECORD_TO.cwd\"\n"
             "mv \"$RECORD_TO.tmp\" \"$RECORD_TO\"\n"
             "echo \"restarted with $# arguments\"\n");
  ::chmod(script.c_str(), 0755);
  return script;
#endif
}

TEST(RestartLauncher, StartsTheNewBuildWithTheSameArgumentsFolderAndStreams) {
  const std::vector<std::vector<std::string>> argument_lists = {
      {"--skip-launcher", "--game-dir", "/games/Burnout Paradise", "", "--", "-skipvideos",
       "\xc3\xbc"
       "n"
       "\xc3\xaf"
       "code"},
      {},
  };
  for (const std::vector<std::string>& arguments : argument_lists) {
    TempDir dir;
    std::filesystem::create_directory(dir / "work");
    RunOptions options;
    options.working_dir = dir / "work";
    options.environment = {{"VELLOMAR_PROBE_TARGET", write_new_launcher(dir).string()},
                           {"RECORD_TO", (dir / "record").string()},
                           {"RECORD_SAYS", "restarted with {n} arguments"}};
    // The new launcher inherits the probe's output pipes, so this returns once it has run.
    vellomar::testing::ProgramRun run = run_program(kProbe, arguments, options);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.out, "restarted with " + std::to_string(arguments.size()) + " arguments\n");

    std::string expected;
    for (const std::string& argument : arguments)
      expected += argument + '\0';
    EXPECT_EQ(read_text(dir / "record"), expected);
    EXPECT_EQ(read_text(dir / "record.cwd"), (dir / "work").string());
  }
}

TEST(RestartLauncher, AMissingExecutableIsIgnoredSilently) {
  TempDir dir;
  RunOptions options;
  options.environment = {{"VELLOMAR_PROBE_TARGET", (dir / "absent").string()}};
  vellomar::testing::ProgramRun run = run_program(kProbe, {"--update-only"}, options);
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
}

// Runs the probe in a mount namespace of its own, with an empty file system over /proc when
// `hide_proc` is set, so that the process cannot read its own arguments. Empty when this
// machine does not allow such namespaces.
std::optional<vellomar::testing::ProgramRun> run_probe_in_namespace(
    bool hide_proc, const std::vector<std::string>& arguments, const RunOptions& options) {
  const std::string mount = hide_proc ? "mount -t tmpfs none /proc && " : "";
  std::vector<std::string> command = {"--mount", "/bin/sh", "-c", mount + "exec \"$0\" \"$@\"",
                                      kProbe.string()};
  command.insert(command.end(), arguments.begin(), arguments.end());
  vellomar::testing::ProgramRun allowed =
      run_program("/usr/bin/unshare", {"--mount", "/bin/sh", "-c", mount + "true"});
  if (allowed.exit_code != 0) return std::nullopt;
  return run_program("/usr/bin/unshare", command, options);
}

TEST(RestartLauncher, StartsNothingWhenItCannotReadItsOwnArguments) {
#if defined(_WIN32)
  GTEST_SKIP() << "takes the arguments away through a POSIX shell";
#endif
  // Started without them, the new launcher would take another mode (the window instead of a
  // direct boot), so no start at all is the safer failure.
  for (bool hide_proc : {false, true}) {
    SCOPED_TRACE(hide_proc ? "arguments unreadable" : "arguments readable");
    TempDir dir;
    RunOptions options;
    options.environment = {{"VELLOMAR_PROBE_TARGET", write_new_launcher(dir).string()},
                           {"RECORD_TO", (dir / "record").string()}};
    std::optional<vellomar::testing::ProgramRun> run =
        run_probe_in_namespace(hide_proc, {"--skip-launcher"}, options);
    if (!run) GTEST_SKIP() << "this machine allows no mount namespace to hide /proc in";
    // (A sanitizer build may warn on standard error that it cannot read /proc.)
    EXPECT_EQ(run->exit_code, 0) << run->err;
    if (hide_proc) {
      EXPECT_EQ(run->out, "");
      EXPECT_FALSE(std::filesystem::exists(dir / "record"));
    } else {
      // The same namespace with /proc in place: the restart happens, so the case above fails
      // for the reason it names.
      EXPECT_EQ(run->out, "restarted with 1 arguments\n");
      EXPECT_EQ(read_text(dir / "record"), std::string("--skip-launcher") + '\0');
    }
  }
}

}  // namespace
}  // namespace vellomar
