#include "platform/file_copy.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>

#include "support/child_process.h"
#include "support/test_support.h"
#include "support/unprivileged.h"

namespace vellomar::platform {
namespace {

using vellomar::testing::names_in;
using vellomar::testing::read_text;
using vellomar::testing::run_with_file_size_limit;
using vellomar::testing::run_without_privileges;
using vellomar::testing::TempDir;
using vellomar::testing::write_text;

mode_t mode_of(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

std::string outcome(const Result<void>& copied) {
  return copied ? std::string("copied") : copied.error();
}

TEST(CopyFileAtomic, CreatesOrReplacesTheTargetWithTheSourcesBytesAndMode) {
  TempDir dir;
  std::string save(200000, '\0');
  for (size_t i = 0; i < save.size(); ++i)
    save[i] = static_cast<char>(i * 7 % 251);
  write_text(dir / "from" / "Profile.sav", save);
  ::chmod((dir / "from" / "Profile.sav").c_str(), 0640);
  write_text(dir / "to" / "Profile.sav", "an older save that is longer than nothing");

  ASSERT_TRUE(copy_file_atomic(dir / "from" / "Profile.sav", dir / "to" / "Profile.sav"));
  EXPECT_EQ(read_text(dir / "to" / "Profile.sav"), save);
  EXPECT_EQ(read_text(dir / "from" / "Profile.sav"), save);
  EXPECT_EQ(mode_of(dir / "to" / "Profile.sav"), 0640u);

  ASSERT_TRUE(copy_file_atomic(dir / "from" / "Profile.sav", dir / "to" / "Profile.ext.sav"));
  EXPECT_EQ(read_text(dir / "to" / "Profile.ext.sav"), save);
  EXPECT_EQ(names_in(dir / "to"), (std::vector<std::string>{"Profile.ext.sav", "Profile.sav"}));
}

// Every way a copy can fail, before or in the middle of the bytes: the target keeps its old
// save byte for byte and no temporary file is left in its folder.
TEST(CopyFileAtomic, AFailedCopyKeepsTheOldTargetAndLeavesNothingBehind) {
  struct Case {
    const char* name;
    // Prepares the source and the destination folder (which holds the old target already).
    std::function<void(const std::filesystem::path& source, const std::filesystem::path& folder)>
        arrange;
    std::function<std::string(std::function<std::string()>)> run;
    const char* error;
  };
  auto as_is = [](std::function<std::string()> work) { return work(); };
  auto unprivileged = [](std::function<std::string()> work) {
    return run_without_privileges(work);
  };
  // A file-size limit below the source's size: the system refuses the write half-way.
  auto size_limited = [](std::function<std::string()> work) {
    return run_with_file_size_limit(65536, work);
  };
  std::string big_save(1 << 20, 's');

  const std::vector<Case> cases = {
      {"missing source", [](auto& source, auto&) { std::filesystem::remove(source); }, as_is,
       "No such file or directory (os error 2)"},
      {"source that fails on the first read",
       [](auto& source, auto&) {
         std::filesystem::remove(source);
         std::filesystem::create_directory(source);
       },
       as_is, "Is a directory (os error 21)"},
      {"read-only target",
       [](auto&, auto& folder) { ::chmod((folder / "Profile.sav").c_str(), 0444); }, as_is,
       "Permission denied (os error 13)"},
      {"unreadable source", [](auto& source, auto&) { ::chmod(source.c_str(), 0); }, unprivileged,
       "Permission denied (os error 13)"},
      {"destination folder without write access",
       [](auto&, auto& folder) { ::chmod(folder.c_str(), 0555); }, unprivileged,
       "Permission denied (os error 13)"},
      {"destination that takes only part of the bytes",
       [&](auto& source, auto&) { write_text(source, big_save); }, size_limited,
       "File too large (os error 27)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    ::chmod(dir.path().c_str(), 0777);  // reachable for the unprivileged child
    auto source = dir / "Slot2" / "Profile.sav";
    auto folder = dir / "Slot3";
    write_text(source, "the new save");
    write_text(folder / "Profile.sav", "the old save");
    ::chmod(source.parent_path().c_str(), 0777);
    ::chmod(source.c_str(), 0644);
    ::chmod(folder.c_str(), 0777);
    ::chmod((folder / "Profile.sav").c_str(), 0666);
    c.arrange(source, folder);

    std::string result =
        c.run([&] { return outcome(copy_file_atomic(source, folder / "Profile.sav")); });

    ::chmod(folder.c_str(), 0777);
    EXPECT_EQ(result, c.error);
    EXPECT_EQ(read_text(folder / "Profile.sav"), "the old save");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{"Profile.sav"});
  }
}

TEST(CopyFileAtomic, RefusesAFolderWhereTheTargetMustGo) {
  TempDir dir;
  write_text(dir / "Profile.sav", "save");
  std::filesystem::create_directories(dir / "Slot4" / "Profile.sav");
  Result<void> copied = copy_file_atomic(dir / "Profile.sav", dir / "Slot4" / "Profile.sav");
  EXPECT_EQ(outcome(copied), "Is a directory (os error 21)");
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Slot4" / "Profile.sav"));
  EXPECT_EQ(names_in(dir / "Slot4"), std::vector<std::string>{"Profile.sav"});
}

}  // namespace
}  // namespace vellomar::platform
