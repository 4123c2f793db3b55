/*
 * Checks the platform's file queries on real files in a fresh temporary folder per test: status
 * and kind through links, existence of the entry itself, the on-disk name, local time text under a
 * TZ setting, and nested folder creation with a record of what was made so it can be taken back.
 * The helpers utc and set_last_write stamp a file with a whole-second UTC moment, so the reported
 * last_write can be compared exactly.
 */
#include "platform/file_status.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/folders.h"
#include "platform/local_time.h"
#include "support/scoped_environment.h"
#include "support/test_support.h"

namespace vellomar::platform {
namespace {

using namespace std::chrono_literals;
using vellomar::testing::read_text;
using vellomar::testing::ScopedEnvironment;
using vellomar::testing::TempDir;
using vellomar::testing::write_text;

// Midnight of the day plus a time of day; for example, 2024-03-07 with 21h + 5min + 42s gives
// 21:05:42 UTC.
std::chrono::sys_seconds utc(std::chrono::year_month_day day, std::chrono::seconds time) {
  return std::chrono::sys_days(day) + time;
}

void set_last_write(const std::filesystem::path& path, std::chrono::sys_seconds moment) {
#if defined(_WIN32)
  std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(moment));
#else
  // Access and modification times both get the whole second with zero nanoseconds, so the value
  // read back equals a sys_seconds.
  timespec times[2] = {{moment.time_since_epoch().count(), 0},
                       {moment.time_since_epoch().count(), 0}};
  // An ASSERT here ends only this helper, not the calling test.
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
#endif
}

TEST(FileStatus, FollowsLinksAndTellsFilesFromFolders) {
#if defined(_WIN32)
  GTEST_SKIP() << "Wine cannot make symbolic links";
#endif
  TempDir dir;
  write_text(dir / "save", "12345");
  auto written = utc(std::chrono::year{2024} / 3 / 7, 21h + 5min + 42s);
  set_last_write(dir / "save", written);
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink(dir / "save", dir / "link");
  std::filesystem::create_symlink(dir / "absent", dir / "dangling");

  // The link reports the target's kind, size and time, so file_status follows links.
  for (const char* name : {"save", "link"}) {
    Result<FileStatus> status = file_status(dir / name);
    ASSERT_TRUE(status) << name;
    EXPECT_EQ(status->kind, FileStatus::Kind::Regular) << name;
    EXPECT_EQ(status->size, 5u) << name;
    EXPECT_EQ(status->last_write, written) << name;
    EXPECT_TRUE(platform::is_regular_file(dir / name)) << name;
  }
  ASSERT_TRUE(file_status(dir / "folder"));
  EXPECT_EQ(file_status(dir / "folder")->kind, FileStatus::Kind::Directory);
  EXPECT_FALSE(platform::is_regular_file(dir / "folder"));

  // A dangling link fails with the same not-found text as a missing name, because the lookup goes
  // to the link's absent target.
  for (const char* name : {"absent", "dangling"}) {
    Result<FileStatus> status = file_status(dir / name);
    ASSERT_FALSE(status) << name;
    EXPECT_EQ(status.error(), testing::not_found_text());
    EXPECT_FALSE(platform::is_regular_file(dir / name)) << name;
  }
}

TEST(EntryExists, LooksAtTheNameItselfNotWhereALinkLeads) {
  TempDir dir;
  write_text(dir / "file", "x");
  std::filesystem::create_directory(dir / "folder");
  EXPECT_TRUE(entry_exists(dir / "file"));
  EXPECT_TRUE(entry_exists(dir / "folder"));
  EXPECT_FALSE(entry_exists(dir / "missing"));
  // A name below a regular file counts as absent rather than as an error.
  EXPECT_FALSE(entry_exists(dir / "file" / "below"));
#if !defined(_WIN32)  // Wine cannot make symbolic links
  std::filesystem::create_symlink(dir / "absent", dir / "dangling");
  // Unlike file_status, the dangling link itself is an entry.
  EXPECT_TRUE(entry_exists(dir / "dangling"));
#endif
}

// The name the file system gives what a path names: the long name behind a short alias, the
// path's own last part when nothing is there (or a search would read it as a wildcard).
TEST(NameOnDisk, GivesTheLongNameBehindAnAliasAndTheNameItselfOtherwise) {
  TempDir dir;
  write_text(dir / "launcher.json", "{}");
  std::filesystem::create_directory(dir / "Memcard");
  // There may be no short alias, for example where short names are off. The alias case is then
  // left out of the table.
  std::optional<std::string> alias = testing::short_name_of(dir / "launcher.json");
  struct Case {
    std::string name;
    std::string on_disk;
  };
  // Names holding wildcard characters come back as given rather than being matched against the
  // folder.
  std::vector<Case> cases = {
      {"launcher.json", "launcher.json"}, {"Memcard", "Memcard"},
      {"absent.txt", "absent.txt"},       {"*", "*"},
      {"launch?r.json", "launch?r.json"}, {"<", "<"},
  };
  if (alias) cases.push_back({*alias, "launcher.json"});
  for (const Case& c : cases)
    EXPECT_EQ(name_on_disk(dir / c.name), c.on_disk) << c.name;
}

TEST(LocalTimeText, ConvertsToTheCurrentZoneIncludingItsSummerTime) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows takes the time zone from the system's settings, not from TZ";
#endif
  struct Case {
    const char* zone;
    std::chrono::sys_seconds moment;
    const char* expected;
  };
  // POSIX TZ offsets count west as positive. "<+01>-1" is one hour east, so 23:30 UTC becomes
  // 00:30 of the next year. "<-03>3" turns 01:00 UTC into 22:00 of the day before.
  const Case cases[] = {
      // One hour east of UTC, no summer time: the last half hour of a year moves into the next.
      {"<+01>-1", utc(std::chrono::year{2023} / 12 / 31, 23h + 30min), "2024-01-01 00:30"},
      {"UTC0", utc(std::chrono::year{2024} / 3 / 7, 21h + 5min + 59s), "2024-03-07 21:05"},
      {"<-03>3", utc(std::chrono::year{2024} / 1 / 1, 1h), "2023-12-31 22:00"},
      // Central European rules: summer time in July, standard time in January.
      {"CET-1CEST,M3.5.0,M10.5.0/3", utc(std::chrono::year{2024} / 7 / 1, 10h), "2024-07-01 12:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", utc(std::chrono::year{2024} / 1 / 1, 10h), "2024-01-01 11:00"},
  };
  // The 21:05:59 case shows that %H:%M drops the seconds rather than rounding up to 21:06.
  for (const Case& c : cases) {
    ScopedEnvironment zone("TZ", c.zone);
    EXPECT_EQ(local_time_text(c.moment, "%Y-%m-%d %H:%M"), c.expected) << c.zone;
  }
}

TEST(CreateFolders, MakesEveryMissingParentAndAcceptsAnExistingFolder) {
  TempDir dir;
  auto nested = dir / "Memcard" / "Slot3";
  ASSERT_TRUE(create_folders(nested));
  EXPECT_TRUE(std::filesystem::is_directory(nested));
  // Calling again on an existing folder also succeeds.
  EXPECT_TRUE(create_folders(nested));

  write_text(dir / "file", "x");
  Result<void> blocked = create_folders(dir / "file" / "below");
  ASSERT_FALSE(blocked);
  // A regular file in the path stops creation with the not-a-directory error.
  EXPECT_EQ(blocked.error(), testing::not_a_directory_text());
}

TEST(CreateFolders, MakesAnyNumberOfLevelsAndNotesThoseItMadeForTakingBack) {
  TempDir dir;
  // More levels than the standard library's create_directories makes (1,000), where the
  // system takes such a path.
#if defined(_WIN32)
  const int levels = 60;
#else
  const int levels = 1200;
#endif
  std::filesystem::path deep = dir / "top";
  for (int level = 0; level < levels; ++level)
    deep /= "d";
  // Making "top" beforehand means the record counts only the "d" levels: 1200 on POSIX, with
  // innermost at the deepest one.
  ASSERT_TRUE(create_folders(dir / "top"));
  CreatedFolders created;
  Result<void> made = create_folders(deep, created);
  ASSERT_TRUE(made) << made.error();
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  EXPECT_EQ(created.count, static_cast<size_t>(levels));
  EXPECT_EQ(created.innermost, deep);
  // Taking back the record removes every "d" level and leaves "top" empty.
  remove_created_folders(created);
  EXPECT_EQ(testing::names_in(dir / "top"), std::vector<std::string>{});

  // Failing half-way (a name longer than any file system takes), it notes what it made.
  Result<void> failed = create_folders(dir / "new" / std::string(300, 'x') / "below", created);
  // "new" is made before the 300-character name fails. The record then shows exactly that one
  // folder, and removing it leaves only "top".
  ASSERT_FALSE(failed);
  EXPECT_EQ(created.count, 1u);
  EXPECT_EQ(created.innermost, dir / "new");
  remove_created_folders(created);
  EXPECT_EQ(testing::names_in(dir.path()), std::vector<std::string>{"top"});
}

}  // namespace
}  // namespace vellomar::platform
