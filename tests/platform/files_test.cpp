#include "platform/files.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/file_copy.h"
#include "platform/os_error.h"
#include "platform/temporary_names.h"
#include "platform/utf8_path.h"
#include "support/child_process.h"
#include "support/durable_step_log.h"
#if defined(_WIN32)
#include "support/background_program.h"
#include "support/held_files.h"
#endif
#include "support/name_swap.h"
#include "support/test_support.h"

namespace vellomar::platform {
namespace {

using vellomar::testing::read_text;
using vellomar::testing::TempDir;
using vellomar::testing::write_text;

size_t entries_in(const std::filesystem::path& folder) {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
    ++count;
  return count;
}

TEST(OsErrorText, NamesTheSystemMessageAndCode) {
#if defined(_WIN32)
  // The system's messages depend on its language; their form does not, and the line break
  // that ends each of them is gone.
  for (int code : {2, 5, 183}) {
    std::string text = os_error_text(code);
    std::string suffix = " (os error " + std::to_string(code) + ")";
    ASSERT_GT(text.size(), suffix.size() + 1) << text;
    EXPECT_EQ(text.substr(text.size() - suffix.size()), suffix);
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  }
#else
  EXPECT_EQ(os_error_text(2), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(13), "Permission denied (os error 13)");
#endif
}

TEST(WriteFileAtomic, CreatesAndReplacesWithoutLeavingTemporaryFiles) {
  TempDir dir;
  auto target = dir / "settings.ini";
  ASSERT_TRUE(write_file_atomic(target, "first"));
  EXPECT_EQ(read_text(target), "first");
  ASSERT_TRUE(write_file_atomic(target, "second, longer than the first"));
  EXPECT_EQ(read_text(target), "second, longer than the first");
  ASSERT_TRUE(write_file_atomic(target, ""));
  EXPECT_EQ(read_text(target), "");
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

// A kill between creating the temporary file and its rename leaves it behind; the next write
// of the same file takes it away, and nothing that merely looks alike.
TEST(WriteFileAtomic, RemovesWhatInterruptedWritesOfTheSameFileLeft) {
  struct Case {
    const char* name;
    bool removed;
  };
#if defined(_WIN32)
  const Case cases[] = {
      {"settings.ini.0123456789abcdef.tmp", true},  {"settings.ini.fedcba9876543210.tmp", true},
      {"settings.ini.0123456789abcde.tmp", false},   // a digit short
      {"settings.ini.0123456789abcdeg.tmp", false},  // not a hexadecimal digit
      {"other.ini.0123456789abcdef.tmp", false},     // another file's
      {".settings.ini.0123456789abcdef", false},     // the other system's form
      {"settings.ini.0123456789abcdef", false},
  };
#else
  const Case cases[] = {
      {".settings.ini.0123456789abcdef", true},     {".settings.ini.fedcba9876543210", true},
      {".settings.ini.0123456789abcde", false},      // a digit short
      {".settings.ini.0123456789ABCDEF", false},     // never written in capitals
      {".settings.ini.0123456789abcdef0", false},    // a digit too many
      {".other.ini.0123456789abcdef", false},        // another file's
      {"settings.ini.0123456789abcdef.tmp", false},  // the other system's form
      {"settings.ini.0123456789abcdef", false},
  };
#endif
  TempDir dir;
  for (const Case& c : cases)
    write_text(dir / c.name, "left by an interrupted write");
  ASSERT_TRUE(write_file_atomic(dir / "settings.ini", "saved"));
  EXPECT_EQ(read_text(dir / "settings.ini"), "saved");
  for (const Case& c : cases)
    EXPECT_EQ(path_exists(dir / c.name), !c.removed) << c.name;
}

// Two launchers saving one file at once (one restarting while the other saves): the second
// save runs whole while the first waits between its flush and its rename. Neither takes the
// other's temporary file away, both succeed, and the contents of the last rename stand.
TEST(WriteFileAtomic, TwoWritersOfOneFileBothSucceed) {
  TempDir dir;
  write_text(dir / "source.sav", "copied");
  const std::filesystem::path target = dir / "launcher.json";
  const std::pair<const char*, std::function<Result<void>()>> second_writers[] = {
      {"write", [&] { return write_file_atomic(target, "second"); }},
      {"copy", [&] { return copy_file_atomic(dir / "source.sav", target); }}};
  for (const auto& [operation, second_writer] : second_writers) {
    SCOPED_TRACE(operation);
    write_text(target, "old");
    bool second_started = false;  // the second writer's own steps come here too
    std::optional<Result<void>> second;
    watch_durable_steps([&](const DurableStepNote& note) {
      if (note.step != DurableStep::kFileFlushed || std::exchange(second_started, true)) return;
      second = second_writer();
    });
    Result<void> first = write_file_atomic(target, "first");
    watch_durable_steps({});
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(*second) << second->error();
    ASSERT_TRUE(first) << first.error();
    EXPECT_EQ(read_text(target), "first");
    EXPECT_EQ(entries_in(dir.path()), 2u);
  }
}

// The order a power cut relies on, for a whole-file write and a file copy alike: the new
// file's bytes on disk, then the rename, then the folder that holds the new name.
TEST(WriteFileAtomic, FlushesTheFileThenRenamesThenFlushesTheFolder) {
  TempDir dir;
  write_text(dir / "source.sav", "saved game");
  const std::pair<const char*, std::function<Result<void>(const std::filesystem::path&)>> writes[] =
      {{"write", [](const std::filesystem::path& to) { return write_file_atomic(to, "new"); }},
       {"copy",
        [&](const std::filesystem::path& to) { return copy_file_atomic(dir / "source.sav", to); }}};
  for (const auto& [operation, write] : writes) {
    SCOPED_TRACE(operation);
    const std::filesystem::path target = dir / "slot" / "Profile.sav";
    write_text(target, "old");
    testing::DurableStepLog log;
    Result<void> written = write(target);
    ASSERT_TRUE(written) << written.error();
    std::vector<DurableStepNote> notes = log.notes();
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].step, DurableStep::kFileFlushed);
    EXPECT_EQ(notes[1].step, DurableStep::kRenamed);
    EXPECT_EQ(notes[1].path, notes[0].path);
    EXPECT_EQ(notes[1].renamed_to, target);
    EXPECT_EQ(notes[2].step, DurableStep::kFolderFlushed);
    EXPECT_EQ(notes[2].path, dir / "slot");
  }
}

#if !defined(_WIN32)  // POSIX file modes
TEST(WriteFileAtomic, KeepsTheModeOfAnExistingFile) {
  TempDir dir;
  auto target = dir / "launcher.json";
  write_text(target, "old");
  ::chmod(target.c_str(), 0640);
  ASSERT_TRUE(write_file_atomic(target, "new"));
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}
#endif

TEST(WriteFileAtomic, RefusesAReadOnlyTargetAndKeepsIt) {
  TempDir dir;
  auto target = dir / "config.ini";
  write_text(target, "precious");
  std::filesystem::permissions(target, std::filesystem::perms(0444));
  Result<void> written = write_file_atomic(target, "clobbered");
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), testing::access_denied_text());
  EXPECT_EQ(read_text(target), "precious");
  EXPECT_EQ(entries_in(dir.path()), 1u);
}

#if defined(_WIN32)
// Another program at work on the file while it is saved 200 times: a virus scanner or an
// indexer reopening it every few milliseconds, or a second launcher saving it too. Windows
// refuses to replace a file that is open without leave to delete it; each save waits its turn.
TEST(WriteFileAtomic, OutlastsAnotherProgramAtWorkOnTheFile) {
  struct Case {
    const char* mode;
    std::string_view report;      // the other program's last line before its count,
    std::string_view report_end;  // and after it
  };
  const Case cases[] = {{"reopen", "opened ", ""}, {"save", "saved ", ", refused 0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TempDir dir;
    const std::filesystem::path target = dir / "config.ini";
    write_text(target, "before");
    testing::DurableStepLog log;
    testing::BackgroundProgram other(
        VELLOMAR_BUSY_FILE, {c.mode, utf8_from_path(target), utf8_from_path(dir / "stop")});
    ASSERT_TRUE(other.wait_for_line([](std::string_view line) { return line == "started"; },
                                    std::chrono::seconds(30)));
    std::vector<std::string> refused;
    for (int i = 0; i < 200; ++i) {
      Result<void> saved = write_file_atomic(target, "saved here");
      if (!saved) refused.push_back(saved.error());
    }
    write_text(dir / "stop", "");
    ASSERT_EQ(other.wait_for_exit(std::chrono::seconds(30)), 0);

    EXPECT_TRUE(refused.empty()) << refused.size() << " of 200 refused: " << refused.front();
    const std::string& report = other.lines().back();
    EXPECT_TRUE(report.starts_with(c.report) && report.ends_with(c.report_end)) << report;
    EXPECT_GT(std::atol(report.c_str() + c.report.size()), 0) << report;
    // The other program was in the way: renames were refused, and tried again.
    size_t refusals = 0;
    for (const DurableStepNote& note : log.notes())
      refusals += note.step == DurableStep::kRenameRefused;
    EXPECT_GT(refusals, 0u);
    std::string saved = read_text(target);
    EXPECT_TRUE(saved == "saved here" || saved == "saved by the other program") << saved;
    EXPECT_EQ(entries_in(dir.path()), 2u);  // the file and the stop mark: no temporary file
  }
}

// A read-only target is refused at once, without a pause: marked before the save, nothing is
// written; marked during the save while another program holds it open, the one refused rename
// is not tried again.
TEST(WriteFileAtomic, RefusesAReadOnlyTargetAtOnceEvenWhileItIsHeldOpen) {
  struct Case {
    const char* name;
    bool marked_during_save;
    std::vector<DurableStep> steps;
  };
  const Case cases[] = {
      {"marked before", false, {}},
      {"marked and held open meanwhile",
       true,
       {DurableStep::kFileFlushed, DurableStep::kRenameRefused}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::filesystem::path target = dir / "slot.ini";
    write_text(target, "precious");
    if (!c.marked_during_save) {
      ASSERT_TRUE(set_read_only(target, true));
    }
    std::optional<testing::FileHeldOpen> held;
    std::vector<DurableStep> steps;
    watch_durable_steps([&](const DurableStepNote& note) {
      steps.push_back(note.step);
      if (note.step != DurableStep::kFileFlushed || !c.marked_during_save) return;
      ASSERT_TRUE(set_read_only(target, true));
      held.emplace(target);
    });
    Result<void> written = write_file_atomic(target, "clobbered");
    watch_durable_steps({});
    held.reset();
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), testing::access_denied_text());
    EXPECT_EQ(read_text(target), "precious");
    EXPECT_EQ(entries_in(dir.path()), 1u);
    EXPECT_EQ(steps, c.steps);
  }
}
#endif

// Another program puts a file at the temporary name of a save right before its rename: a hard
// link to a file of its own, or another file. The save fails naming that name, the target keeps
// its bytes and the file outside its bytes and mode. On Windows the temporary file is renamed
// through its handle, which holds it without leave to delete it: nobody can take its name, the
// swap is refused and the save goes on.
TEST(WriteFileAtomic, AFileAnotherProgramPutAtTheTemporaryNameIsNeverSaved) {
  struct Save {
    const char* what;
    std::function<Result<void>(const std::filesystem::path& target)> run;
  };
  const Save saves[] = {
      {"whole-file write", [](const auto& target) { return write_file_atomic(target, "new"); }},
      {"copy",
       [](const auto& target) {
         write_text(target.parent_path() / "source", "new");
         return copy_file_atomic(target.parent_path() / "source", target);
       }},
  };
  for (const Save& save : saves) {
    for (bool hard_link : {true, false}) {
      SCOPED_TRACE(std::string(save.what) + (hard_link ? ", hard link" : ", file"));
      TempDir dir;
      const std::filesystem::path target = dir / "slot.ini";
      write_text(target, "old");
      const std::filesystem::path outside = dir / "outside";
      write_text(outside, "a file of someone else");
      std::filesystem::permissions(outside, std::filesystem::perms(0600));
      std::filesystem::path swapped;
      testing::NameSwap swap(
          [&](const std::filesystem::path& path) {
            return path.parent_path() == dir.path() &&
                   is_temporary_name_for(path.filename(), target);
          },
          [&](const std::filesystem::path& beside) {
            swapped = beside.parent_path() / beside.stem();
            if (hard_link)
              std::filesystem::create_hard_link(outside, beside);
            else
              std::filesystem::copy_file(outside, beside);
          },
          1);
      Result<void> saved = save.run(target);
#if defined(_WIN32)
      EXPECT_EQ(swap.refusals(), 1);
      ASSERT_TRUE(saved) << saved.error();
      EXPECT_EQ(read_text(target), "new");
#else
      ASSERT_EQ(swap.swaps(), 1);
      ASSERT_FALSE(saved);
      EXPECT_EQ(saved.error(), path_display_text(swapped) + " was replaced meanwhile");
      EXPECT_EQ(read_text(target), "old");
      EXPECT_EQ(std::filesystem::status(outside).permissions(), std::filesystem::perms(0600));
#endif
      EXPECT_EQ(read_text(outside), "a file of someone else");
    }
  }
}

TEST(WriteFileAtomic, ReportsAMissingFolderAndAFolderTarget) {
  TempDir dir;
  Result<void> missing = write_file_atomic(dir / "no-such-folder" / "file", "x");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), testing::folder_missing_text());

  std::filesystem::create_directory(dir / "folder");
  Result<void> folder = write_file_atomic(dir / "folder", "x");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error(), testing::is_a_directory_text());
}

#if !defined(_WIN32)  // the process's file-creation mask
TEST(WriteFileAtomic, GivesNewFilesTheMaskedModeAndLeavesTheMaskAloneForOtherThreads) {
  // Other threads create files meanwhile (downloads, extracted game files): they must get the
  // permissions the process's file-creation mask allows, never more, whatever a save does.
  TempDir dir;
  const mode_t previous_mask = ::umask(022);
  std::atomic<bool> stop{false};
  std::atomic<int> too_open{0};
  std::thread creator([&] {
    const std::string name = (dir / "created-meanwhile").string();
    while (!stop) {
      int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (descriptor < 0) continue;
      struct stat info {};
      if (::fstat(descriptor, &info) == 0 && (info.st_mode & 022) != 0) ++too_open;
      ::close(descriptor);
      ::unlink(name.c_str());
    }
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  bool all_written = true;
  while (std::chrono::steady_clock::now() < deadline && too_open == 0 && all_written) {
    std::filesystem::remove(dir / "settings.ini");
    all_written = static_cast<bool>(write_file_atomic(dir / "settings.ini", "x"));
  }
  stop = true;
  creator.join();
  ::umask(previous_mask);
  EXPECT_TRUE(all_written);
  EXPECT_EQ(too_open, 0) << "files created by another thread during a save";
  struct stat info {};
  ASSERT_EQ(::stat((dir / "settings.ini").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}
#endif

TEST(RenameReplace, ReplacesTargetsButNotReadOnlyOnes) {
  TempDir dir;
  write_text(dir / "new", "new");
  write_text(dir / "old", "old");
  ASSERT_TRUE(rename_replace(dir / "new", dir / "old"));
  EXPECT_EQ(read_text(dir / "old"), "new");
  EXPECT_FALSE(path_exists(dir / "new"));

  write_text(dir / "newer", "newer");
  std::filesystem::permissions(dir / "old", std::filesystem::perms(0444));
  Result<void> refused = rename_replace(dir / "newer", dir / "old");
  ASSERT_FALSE(refused);
  EXPECT_EQ(read_text(dir / "old"), "new");
  EXPECT_TRUE(path_exists(dir / "newer"));
}

#if !defined(_WIN32)  // symbolic links without privileges
// A link in the game folder that leads outside it: asking about the mark or changing it never
// reaches the file outside.
TEST(ReadOnlyMark, IsNeverFollowedThroughASymbolicLink) {
  TempDir dir;
  write_text(dir / "outside.dll", "a file elsewhere");
  std::filesystem::permissions(dir / "outside.dll", std::filesystem::perms(0444));
  std::filesystem::create_symlink(dir / "outside.dll", dir / "link.dll");

  EXPECT_FALSE(is_read_only(dir / "link.dll"));
  for (bool read_only : {false, true}) {
    Result<void> set = set_read_only(dir / "link.dll", read_only);
    ASSERT_FALSE(set);
    EXPECT_EQ(set.error(), "Not changing the permissions of a symbolic link");
  }
  EXPECT_EQ(std::filesystem::status(dir / "outside.dll").permissions(),
            std::filesystem::perms(0444));
}
#endif

#if !defined(_WIN32)  // symbolic links without privileges, POSIX file modes
// Another program swaps a game file for a link (symbolic, or a hard link to a file outside the
// folder) right after the check that it is a plain file: the permission change is refused, and
// the file outside keeps its mode.
TEST(ReadOnlyMark, AFileSwappedMeanwhileKeepsTheFileOutsideUnchanged) {
  struct Change {
    const char* what;
    std::function<Result<void>(const TempDir& dir)> run;
  };
  const Change changes[] = {
      {"mark on", [](const TempDir& dir) { return set_read_only(dir / "x.dll", true); }},
      {"mark off", [](const TempDir& dir) { return set_read_only(dir / "x.dll", false); }},
  };
  struct Swap {
    const char* what;
    bool symbolic;
    const char* error;
  };
  const Swap swaps[] = {
      {"symbolic link", true, "Not changing the permissions of a symbolic link"},
      {"hard link", false, "Not changing the permissions of a file that was replaced meanwhile"},
  };
  for (const Change& change : changes) {
    for (const Swap& swap : swaps) {
      for (std::filesystem::perms mode :
           {std::filesystem::perms(0444), std::filesystem::perms(0640)}) {
        SCOPED_TRACE(std::string(change.what) + ", " + swap.what + ", " +
                     std::to_string(static_cast<int>(mode)));
        TempDir dir;
        write_text(dir / "x.dll", "a game file");
        write_text(dir / "outside.dll", "a file of someone else");
        std::filesystem::permissions(dir / "outside.dll", mode);
        testing::NameSwap swapped(dir / "x.dll", [&](const std::filesystem::path& beside) {
          if (swap.symbolic)
            std::filesystem::create_symlink(dir / "outside.dll", beside);
          else
            std::filesystem::create_hard_link(dir / "outside.dll", beside);
        });
        Result<void> changed = change.run(dir);
        ASSERT_EQ(swapped.swaps(), 1);
        ASSERT_FALSE(changed);
        EXPECT_EQ(changed.error(), swap.error);
        EXPECT_EQ(std::filesystem::status(dir / "outside.dll").permissions(), mode);
      }
    }
  }
}

// The one way to change the mode of a file itself and not of what a link at its name leads
// to goes through /proc: without it the change is refused, never made through the name.
TEST(ReadOnlyMark, IsNotChangedWithoutProc) {
  TempDir dir;
  write_text(dir / "x.dll", "a game file");
  std::filesystem::permissions(dir / "x.dll", std::filesystem::perms(0644));
  std::string outcome = testing::run_in_child([&] {
    // A mount namespace of the child's own, in which /proc is gone.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::umount2("/proc", MNT_DETACH) != 0)
      return std::string("no namespace: ") + os_error_text(errno);
    Result<void> set = set_read_only(dir / "x.dll", true);
    return set ? std::string("changed") : set.error();
  });
  if (outcome.rfind("no namespace: ", 0) == 0) GTEST_SKIP() << outcome;
  EXPECT_EQ(outcome,
            "Cannot change the permissions of a file without following links: /proc is not "
            "mounted");
  EXPECT_EQ(std::filesystem::status(dir / "x.dll").permissions(), std::filesystem::perms(0644));
}
#endif

TEST(ReadFile, GivesBytesOrTheSystemError) {
  TempDir dir;
  write_text(dir / "bytes", std::string("a\0b\r\n", 5));
  Result<std::string> bytes = read_file(dir / "bytes");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, std::string("a\0b\r\n", 5));
  Result<std::string> missing = read_file(dir / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), testing::not_found_text());
}

TEST(ReadFile, RefusesAFileLongerThanTheLimit) {
  TempDir dir;
  std::string large(200'000, 'x');
  write_text(dir / "large", large);
  Result<std::string> at_limit = read_file(dir / "large", large.size());
  ASSERT_TRUE(at_limit) << at_limit.error();
  EXPECT_EQ(*at_limit, large);
  Result<std::string> over = read_file(dir / "large", large.size() - 1);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "File too large: more than 199999 bytes");
}

}  // namespace
}  // namespace vellomar::platform
