#include "platform/process.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <sys/stat.h>
#include <sys/wait.h>

#include "support/test_support.h"

namespace vellomar::platform {
namespace {

using vellomar::testing::read_text;
using vellomar::testing::TempDir;
using vellomar::testing::write_text;

// A program that records its arguments (one a line, so empty ones show), its folder and
// one environment variable, then exits with the status given in EXIT_WITH.
std::filesystem::path write_recorder(const TempDir& dir) {
  auto script = dir / "recorder";
  write_text(script,
             "#!/bin/sh\n"
             "out=\"$RECORD_TO\"\n"
             ": > \"$out\"\n"
             "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$out\"; done\n"
             "printf 'cwd=%s\\n' \"$(pwd)\" >> \"$out\"\n"
             "printf 'probe=%s\\n' \"${PROBE-unset}\" >> \"$out\"\n"
             "exit \"${EXIT_WITH:-0}\"\n");
  ::chmod(script.c_str(), 0755);
  return script;
}

TEST(RunProcess, PassesEachArgumentFolderAndEnvironmentAndGivesTheStatus) {
  TempDir dir;
  std::filesystem::create_directory(dir / "work");
  ProcessSpec process;
  process.program = write_recorder(dir);
  process.arguments = {"one", "", "two words", "--", "-x"};
  process.working_dir = dir / "work";
  process.environment_additions = {
      {"RECORD_TO", (dir / "out.txt").string()}, {"PROBE", "set by launcher"}, {"EXIT_WITH", "7"}};
  Result<int> status = run_process_and_wait(process);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status, 7);
  EXPECT_EQ(read_text(dir / "out.txt"), "one\n\ntwo words\n--\n-x\ncwd=" + (dir / "work").string() +
                                            "\nprobe=set by launcher\n");
}

TEST(RunProcess, ReportsAMissingProgramOrFolder) {
  TempDir dir;
  ProcessSpec missing_program;
  missing_program.program = dir / "absent";
  Result<int> status = run_process_and_wait(missing_program);
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "No such file or directory (os error 2)");

  ProcessSpec missing_folder;
  missing_folder.program = write_recorder(dir);
  missing_folder.working_dir = dir / "absent-folder";
  EXPECT_FALSE(run_process_and_wait(missing_folder));
}

TEST(RunProcess, ARelativeProgramIsFoundFromTheLaunchersFolderNotTheChildsFolder) {
  TempDir dir;
  std::filesystem::create_directories(dir / "games" / "bp");
  write_recorder(dir);
  std::filesystem::rename(dir / "recorder", dir / "games" / "bp" / "recorder");
  ProcessSpec process;
  process.program = std::filesystem::path("games") / "bp" / "recorder";
  process.working_dir = std::filesystem::path("games") / "bp";
  process.environment_additions = {{"RECORD_TO", (dir / "out.txt").string()}};

  std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  Result<int> status = run_process_and_wait(process);
  std::filesystem::current_path(before);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(read_text(dir / "out.txt"),
            "cwd=" + (dir / "games" / "bp").string() + "\nprobe=unset\n");
}

TEST(StartProcessDetached, RunsWithoutWaitingAndLeavesNoZombie) {
  TempDir dir;
  ProcessSpec process;
  process.program = write_recorder(dir);
  process.arguments = {"detached"};
  process.environment_additions = {{"RECORD_TO", (dir / "out.txt").string()}};
  ASSERT_TRUE(start_process_detached(process));

  // The child finishes on its own; the background reaper collects it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool recorded = false;
  while (std::chrono::steady_clock::now() < deadline) {
    if (std::filesystem::exists(dir / "out.txt") &&
        read_text(dir / "out.txt").find("probe=") != std::string::npos) {
      recorded = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(recorded);
  EXPECT_EQ(read_text(dir / "out.txt").substr(0, 9), "detached\n");

  // Peek without reaping: once the reaper has collected the child, no child is left.
  bool zombie = true;
  while (zombie && std::chrono::steady_clock::now() < deadline) {
    siginfo_t info{};
    zombie = ::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) == 0;
    if (zombie) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_FALSE(zombie) << "a finished child was never reaped";
}

}  // namespace
}  // namespace vellomar::platform
