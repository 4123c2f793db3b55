#include "updater/launcher_swap.h"

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "platform/file_permissions.h"
#include "platform/name_race_seam.h"
#include "platform/output_file.h"
#include "platform/target_platform.h"
#include "platform/temporary_names.h"
#include "platform/utf8_path.h"
#include "support/durable_step_log.h"
#include "support/name_swap.h"
#include "support/test_support.h"
#include "support/unprivileged.h"

namespace vellomar {
namespace {

using vellomar::testing::names_in;
using vellomar::testing::read_text;
using vellomar::testing::TempDir;
using vellomar::testing::write_text;

// A new build as the download leaves it: written, still open.
platform::OutputFile written_build(const std::filesystem::path& path, std::string_view bytes) {
  Result<platform::OutputFile> file = platform::OutputFile::create(path);
  EXPECT_TRUE(file) << file.error();
  EXPECT_TRUE(file->write_all(bytes));
  return std::move(*file);
}

TEST(NewLauncherBuildPath, SitsBesideTheExecutable) {
  Result<std::filesystem::path> path = new_launcher_build_path("/opt/vellomar/launcher.exe");
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, "/opt/vellomar/.vellomar-launcher.new");

  Result<std::filesystem::path> bare = new_launcher_build_path("launcher.exe");
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error(), "Cannot determine launcher directory");
}

TEST(SwapLauncherExecutable, PutsTheNewBuildInPlaceAndKeepsTheOldAsBackup) {
  struct Case {
    const char* executable;
    const char* backup;
  };
  for (const Case& c : {Case{"launcher.exe", "launcher.old.exe"},
                        Case{"vellomar-launcher", "vellomar-launcher.old.exe"}}) {
    SCOPED_TRACE(c.executable);
    TempDir dir;
    auto executable = dir / c.executable;
    auto new_build = dir / ".vellomar-launcher.new";
    write_text(executable, "running build");
    platform::OutputFile build = written_build(new_build, "new build");
    // A read-only backup from an earlier update, which a plain replacing move refuses.
    write_text(dir / c.backup, "build from an earlier update");
    std::filesystem::permissions(dir / c.backup, std::filesystem::perms(0444));

    Result<void> swapped = swap_launcher_executable(build, executable);
    ASSERT_TRUE(swapped) << swapped.error();
    EXPECT_EQ(read_text(executable), "new build");
    EXPECT_EQ(read_text(dir / c.backup), "running build");
    std::vector<std::string> expected = {c.backup, c.executable};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(dir.path()), expected);
  }
}

// Both renames reach the disk before the swap counts as done: a power cut afterwards must not
// bring the old build back under the executable's name, or leave none there.
TEST(SwapLauncherExecutable, FlushesTheFolderAfterBothRenames) {
  using platform::DurableStep;
  TempDir dir;
  auto executable = dir / "launcher.exe";
  auto new_build = dir / ".vellomar-launcher.new";
  write_text(executable, "running build");
  platform::OutputFile build = written_build(new_build, "new build");
  testing::DurableStepLog log;
  ASSERT_TRUE(swap_launcher_executable(build, executable));
  std::vector<platform::DurableStepNote> notes = log.notes();
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].step, DurableStep::kRenamed);
  EXPECT_EQ(notes[0].renamed_to, dir / "launcher.old.exe");
  EXPECT_EQ(notes[1].step, DurableStep::kRenamed);
  EXPECT_EQ(notes[1].path, new_build);
  EXPECT_EQ(notes[1].renamed_to, executable);
  EXPECT_EQ(notes[2].step, DurableStep::kFolderFlushed);
  EXPECT_EQ(notes[2].path, dir.path());
}

// After each step of the swap the executable's name holds a whole build, the running one or
// the new one, so a kill or a power cut can never leave it empty.
TEST(SwapLauncherExecutable, NeverLeavesTheExecutableNameEmpty) {
  if (platform::kTargetPlatform == platform::TargetPlatform::Windows)
    GTEST_SKIP() << "Windows cannot replace a running executable in one move";
  TempDir dir;
  auto executable = dir / "launcher.exe";
  auto new_build = dir / ".vellomar-launcher.new";
  write_text(executable, "running build");
  platform::OutputFile build = written_build(new_build, "new build");
  std::vector<std::string> named;  // what the executable's name held after each rename
  platform::watch_durable_steps([&](const platform::DurableStepNote& note) {
    if (note.step != platform::DurableStep::kRenamed) return;
    named.push_back(std::filesystem::exists(executable) ? read_text(executable) : "nothing");
  });
  Result<void> swapped = swap_launcher_executable(build, executable);
  platform::watch_durable_steps({});
  ASSERT_TRUE(swapped) << swapped.error();
  EXPECT_EQ(named, (std::vector<std::string>{"running build", "new build"}));
  EXPECT_EQ(read_text(dir / "launcher.old.exe"), "running build");
}

#if !defined(_WIN32)
// A running build owned by root, swapped by another user, whom Linux refuses a link to a file
// of someone else's (protected hard links).
class SwapWithoutLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0 || read_text("/proc/sys/fs/protected_hardlinks") != "1\n")
      GTEST_SKIP() << "needs root and protected hard links to have a link refused";
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);
    write_text(executable, "running build");
  }

  // The new build, written and still open, as the download leaves it.
  platform::OutputFile build_with_running_mode(std::filesystem::perms mode) {
    std::filesystem::permissions(executable, mode);
    return written_build(dir / ".vellomar-launcher.new", "new build");
  }

  TempDir dir;
  std::filesystem::path executable = dir / "launcher.exe";
  std::filesystem::path backup = dir / "launcher.old.exe";
};

// Where no link can be made for the backup and the caller may not read the running build, it
// is moved aside instead.
TEST_F(SwapWithoutLinks, MovesTheBuildAsideWhereNoLinkCanBeMade) {
  platform::OutputFile build = build_with_running_mode(std::filesystem::perms(0711));

  std::string outcome = testing::run_without_privileges([&] {
    testing::DurableStepLog log;
    Result<void> swapped = swap_launcher_executable(build, executable);
    if (!swapped) return swapped.error();
    std::vector<platform::DurableStepNote> notes = log.notes();
    return notes.at(0).path == executable ? std::string("moved") : std::string("linked");
  });
  EXPECT_EQ(outcome, "moved");
  EXPECT_EQ(read_text(executable), "new build");
  EXPECT_EQ(read_text(backup), "running build");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"launcher.exe", "launcher.old.exe"}));
}

// Where no link can be made but the running build can be read, the backup is a copy of it,
// flushed under a temporary name and renamed into place, and the new build replaces the
// executable in one rename: its name is never empty. The copy keeps the build's mode, here a
// read-only one, which the rename over the executable's name does not ask to write.
TEST_F(SwapWithoutLinks, CopiesTheBuildForItsBackupWhereNoLinkCanBeMade) {
  platform::OutputFile build = build_with_running_mode(std::filesystem::perms(0555));

  // Run as another user, who may read the root-owned build but not link it.
  std::string outcome = testing::run_without_privileges([&] {
    std::string seen;  // what the executable's name held after each rename, and where it went
    platform::watch_durable_steps([&](const platform::DurableStepNote& note) {
      if (note.step != platform::DurableStep::kRenamed) return;
      bool temporary = platform::is_temporary_name_for(note.path.filename(), backup);
      seen += (temporary ? "copy -> " : note.path.filename().string() + " -> ") +
              note.renamed_to.filename().string() + ": " +
              (std::filesystem::exists(executable) ? read_text(executable) : "nothing") + "\n";
    });
    Result<void> swapped = swap_launcher_executable(build, executable);
    platform::watch_durable_steps({});
    return swapped ? seen : swapped.error();
  });
  EXPECT_EQ(outcome,
            "copy -> launcher.old.exe: running build\n"
            ".vellomar-launcher.new -> launcher.exe: new build\n");
  EXPECT_EQ(read_text(executable), "new build");
  EXPECT_EQ(read_text(backup), "running build");
  EXPECT_EQ(std::filesystem::status(backup).permissions(), std::filesystem::perms(0555));
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"launcher.exe", "launcher.old.exe"}));
}
#endif

// Another program puts a file at the new build's name after its download, a hard link to a
// script of its own or another file, either before the build is given the executable's mode or
// right before the swap renames it. The mode goes to the build written, never to that file,
// nothing of it takes the executable's name, and the swap fails naming the build. Windows
// (Wine at least) refuses to put another file at the name of a file that is open, so there the
// new build is swapped in.
TEST(SwapLauncherExecutable, AFileAnotherProgramPutAtTheNewBuildsNameIsNeverSwappedIn) {
  const bool name_taken_while_open = platform::kTargetPlatform != platform::TargetPlatform::Windows;
  const std::string script = "#!/bin/sh\necho someone else\n";
  for (bool before_the_mode : {true, false}) {
    for (bool hard_link : {true, false}) {
      SCOPED_TRACE(std::string(before_the_mode ? "before the mode" : "before the rename") +
                   (hard_link ? ", hard link" : ", file"));
      TempDir dir;
      auto executable = dir / "launcher.exe";
      write_text(executable, "running build");
      std::filesystem::permissions(executable, std::filesystem::perms(0755));
      auto outside = dir / "outside.sh";
      write_text(outside, script);
      std::filesystem::permissions(outside, std::filesystem::perms(0600));
      auto new_build = dir / ".vellomar-launcher.new";
      platform::OutputFile build = written_build(new_build, "new build");
      auto put = [&](const std::filesystem::path& beside) {
        if (hard_link) {
          std::filesystem::create_hard_link(outside, beside);
        } else {
          write_text(beside, script);
          std::filesystem::permissions(beside, std::filesystem::perms(0600));
        }
      };
      testing::NameSwap swap(new_build, put, 1);
      if (before_the_mode) platform::note_name_about_to_be_used(new_build);
      Result<void> permitted = platform::copy_permission_bits(executable, build);
      ASSERT_TRUE(permitted) << permitted.error();
      Result<void> swapped = swap_launcher_executable(build, executable);

      EXPECT_EQ(read_text(outside), script);
      if (!name_taken_while_open) {
        EXPECT_EQ(swap.refusals(), 1);
        ASSERT_TRUE(swapped) << swapped.error();
        EXPECT_EQ(read_text(executable), "new build");
        continue;
      }
      ASSERT_EQ(swap.swaps(), 1);
      ASSERT_FALSE(swapped);
      EXPECT_EQ(swapped.error(),
                "Failed installing updated launcher: " + platform::path_display_text(new_build) +
                    " was replaced meanwhile");
      EXPECT_EQ(read_text(executable), "running build");
      EXPECT_EQ(read_text(new_build), script);
      EXPECT_EQ(std::filesystem::status(new_build).permissions(), std::filesystem::perms(0600));
      EXPECT_EQ(std::filesystem::status(outside).permissions(), std::filesystem::perms(0600));
    }
  }
}

TEST(SwapLauncherExecutable, AFailedBackupMoveTouchesNothing) {
  TempDir dir;
  auto executable = dir / "launcher.exe";
  auto new_build = dir / ".vellomar-launcher.new";
  write_text(executable, "running build");
  platform::OutputFile build = written_build(new_build, "new build");
  // A folder cannot be deleted as a file nor replaced by one.
  write_text(dir / "launcher.old.exe" / "something", "in the way");

  Result<void> swapped = swap_launcher_executable(build, executable);
  ASSERT_FALSE(swapped);
  EXPECT_EQ(swapped.error(),
            "Failed staging running launcher backup: " + testing::is_a_directory_text() + ": " +
                platform::path_display_text(dir / "launcher.old.exe"));
  EXPECT_EQ(read_text(executable), "running build");
  EXPECT_EQ(read_text(new_build), "new build");
}

TEST(SwapLauncherExecutable, AFailedInstallMoveBringsTheRunningBuildBack) {
  TempDir dir;
  auto executable = dir / "launcher.exe";
  write_text(executable, "running build");
  // The new build has gone from its name between the download and the swap.
  platform::OutputFile build = written_build(dir / ".vellomar-launcher.new", "new build");
  TempDir elsewhere;
  std::filesystem::rename(dir / ".vellomar-launcher.new", elsewhere / "moved");
  Result<void> swapped = swap_launcher_executable(build, executable);
  ASSERT_FALSE(swapped);
  // The new build's name is looked at before its rename: it is the file named.
  EXPECT_EQ(swapped.error(), "Failed installing updated launcher: " + testing::not_found_text() +
                                 ": " +
                                 platform::path_display_text(dir / ".vellomar-launcher.new"));
  EXPECT_EQ(read_text(executable), "running build");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"launcher.exe"});
}

}  // namespace
}  // namespace vellomar
