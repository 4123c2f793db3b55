#include "updater/launcher_restart.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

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

}  // namespace
}  // namespace vellomar
