#include "platform/file_copy.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#if defined(_WIN32)
#include "platform/os_error.h"
#include "support/held_files.h"
#else
#include <sys/stat.h>

#include "support/child_process.h"
#include "support/unprivileged.h"
#endif
#include "support/test_support.h"

namespace vellomar::platform {
namespace {

using std::filesystem::perms;
using vellomar::testing::access_denied_text;
using vellomar::testing::is_a_directory_text;
using vellomar::testing::names_in;
using vellomar::testing::not_found_text;
using vellomar::testing::read_text;
using vellomar::testing::TempDir;
using vellomar::testing::write_text;

std::string outcome(const Result<void>& copied) {
  return copied ? std::string("copied") : copied.error();
}

void set_mode(const std::filesystem::path& path, perms mode) {
  std::filesystem::permissions(path, mode, std::filesystem::perm_options::replace);
}

TEST(CopyFileAtomic, CreatesOrReplacesTheTargetWithTheSourcesBytesAndMode) {
  TempDir dir;
  std::string save(200000, '\0');
  for (size_t i = 0; i < save.size(); ++i)
    save[i] = static_cast<char>(i * 7 % 251);
  write_text(dir / "from" / "Profile.sav", save);
  set_mode(dir / "from" / "Profile.sav",
           perms::owner_read | perms::owner_write | perms::group_read);
  write_text(dir / "to" / "Profile.sav", "an older save that is longer than nothing");

  ASSERT_TRUE(copy_file_atomic(dir / "from" / "Profile.sav", dir / "to" / "Profile.sav"));
  EXPECT_EQ(read_text(dir / "to" / "Profile.sav"), save);
  EXPECT_EQ(read_text(dir / "from" / "Profile.sav"), save);
#if !defined(_WIN32)  // Windows files have no permission bits to carry over.
  struct stat info {};
  ASSERT_EQ(::stat((dir / "to" / "Profile.sav").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
#endif

  ASSERT_TRUE(copy_file_atomic(dir / "from" / "Profile.sav", dir / "to" / "Profile.ext.sav"));
  EXPECT_EQ(read_text(dir / "to" / "Profile.ext.sav"), save);
  EXPECT_EQ(names_in(dir / "to"), (std::vector<std::string>{"Profile.ext.sav", "Profile.sav"}));
}

// Every way a copy can fail, before, in the middle of or after the bytes: the target keeps
// its old save byte for byte and no temporary file is left in its folder.
TEST(CopyFileAtomic, AFailedCopyKeepsTheOldTargetAndLeavesNothingBehind) {
  // Whatever another program keeps in hand until the copy is over.
  std::vector<std::shared_ptr<void>> held;
  struct Case {
    const char* name;
    // Prepares the source (or puts another in its place) and the destination folder, which
    // holds the old target already.
    std::function<void(std::filesystem::path& source, const std::filesystem::path& folder)> arrange;
    std::function<std::string(std::function<std::string()>)> run;
    std::string error;
  };
  auto as_is = [](std::function<std::string()> work) { return work(); };
  std::string big_save(1 << 20, 's');

  std::vector<Case> cases = {
      {"missing source", [](auto& source, auto&) { std::filesystem::remove(source); }, as_is,
       not_found_text()},
      {"source that fails on the first read",
       [](auto& source, auto&) {
         std::filesystem::remove(source);
         std::filesystem::create_directory(source);
       },
       as_is, is_a_directory_text()},
      {"read-only target",
       [](auto&, auto& folder) {
         set_mode(folder / "Profile.sav",
                  perms::owner_read | perms::group_read | perms::others_read);
       },
       as_is, access_denied_text()},
  };
#if defined(_WIN32)
  cases.insert(
      cases.end(),
      {
          {"source another program holds open without sharing",
           [&](auto& source, auto&) {
             held.push_back(std::make_shared<testing::FileHeldOpen>(source));
           },
           as_is, os_error_text(32)},  // ERROR_SHARING_VIOLATION
          // The game keeps its save open while it runs; Windows refuses to replace an open file.
          {"target another program holds open",
           [&](auto&, auto& folder) {
             held.push_back(std::make_shared<testing::FileHeldOpen>(folder / "Profile.sav"));
           },
           as_is, access_denied_text()},
          {"source whose reads break off after part of the bytes",
           [&](auto& source, auto&) {
             auto pipe = std::make_shared<testing::PipeThatBreaksOff>(big_save);
             source = pipe->path();
             held.push_back(pipe);
           },
           as_is, os_error_text(109)},  // ERROR_BROKEN_PIPE
      });
#else
  // POSIX only: Windows has no permission bits a test could take from itself (nor, under
  // Wine, which runs as root here and enforces no access control lists, any other way to
  // refuse a file or a folder to the copy) and no file-size limit. Its forms of a source that
  // cannot be read and of a copy cut off half-way are the Windows cases above.
  cases.insert(
      cases.end(),
      {
          {"unreadable source", [](auto& source, auto&) { set_mode(source, perms::none); },
           testing::run_without_privileges, access_denied_text()},
          {"destination folder without write access",
           [](auto&, auto& folder) {
             set_mode(folder, perms::owner_read | perms::owner_exec | perms::group_read |
                                  perms::group_exec | perms::others_read | perms::others_exec);
           },
           testing::run_without_privileges, access_denied_text()},
          // A file-size limit below the source's size: the system refuses the write half-way.
          {"destination that takes only part of the bytes",
           [&](auto& source, auto&) { write_text(source, big_save); },
           [](std::function<std::string()> work) {
             return testing::run_with_file_size_limit(65536, work);
           },
           "File too large (os error 27)"},
      });
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    set_mode(dir.path(), perms::all);  // reachable for the unprivileged child
    std::filesystem::path source = dir / "Slot2" / "Profile.sav";
    std::filesystem::path folder = dir / "Slot3";
    write_text(source, "the new save");
    write_text(folder / "Profile.sav", "the old save");
    set_mode(source.parent_path(), perms::all);
    set_mode(source,
             perms::owner_read | perms::owner_write | perms::group_read | perms::others_read);
    set_mode(folder, perms::all);
    set_mode(folder / "Profile.sav", perms::owner_read | perms::owner_write | perms::group_read |
                                         perms::group_write | perms::others_read |
                                         perms::others_write);
    c.arrange(source, folder);

    std::string result =
        c.run([&] { return outcome(copy_file_atomic(source, folder / "Profile.sav")); });
    held.clear();

    set_mode(folder, perms::all);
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
  EXPECT_EQ(outcome(copied), is_a_directory_text());
  EXPECT_TRUE(std::filesystem::is_directory(dir / "Slot4" / "Profile.sav"));
  EXPECT_EQ(names_in(dir / "Slot4"), std::vector<std::string>{"Profile.sav"});
}

}  // namespace
}  // namespace vellomar::platform
