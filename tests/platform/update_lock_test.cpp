#include "platform/update_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#if !defined(_WIN32)
#include <cerrno>
#endif

#include "platform/os_error.h"
#include "support/background_program.h"
#include "support/fake_game.h"
#include "support/test_support.h"

namespace vellomar::platform {
namespace {

using namespace std::chrono_literals;
using vellomar::testing::BackgroundProgram;
using vellomar::testing::read_text;
using vellomar::testing::TempDir;
using vellomar::testing::write_text;

// Whether the lock at `path` can be had now; a failure to try fails the test.
bool free_now(const std::filesystem::path& path) {
  Result<std::optional<UpdateLock>> lock = UpdateLock::try_take(path);
  EXPECT_TRUE(lock) << lock.error();
  return lock && lock->has_value();
}

// One holder at a time, whatever else has the file open in this process; the file keeps its
// bytes and its name through every take and release.
TEST(UpdateLock, OneHolderAtATimeAndTheFileStaysAsItWas) {
  TempDir dir;
  const std::filesystem::path path = dir / "update.lock";
  write_text(path, "left by an earlier holder");

  Result<std::optional<UpdateLock>> first = UpdateLock::try_take(path);
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(first->has_value());
  EXPECT_FALSE(free_now(path));

  (*first)->release();
  {
    Result<std::optional<UpdateLock>> again = UpdateLock::try_take(path);
    ASSERT_TRUE(again && again->has_value());
    EXPECT_FALSE(free_now(path));
  }
  EXPECT_TRUE(free_now(path));
  EXPECT_EQ(read_text(path), "left by an earlier holder");

  // A lock moved to another owner is released once, by that owner.
  Result<std::optional<UpdateLock>> moved_from = UpdateLock::try_take(path);
  ASSERT_TRUE(moved_from && moved_from->has_value());
  {
    UpdateLock owner = std::move(**moved_from);
    moved_from->reset();
    EXPECT_FALSE(free_now(path));
  }
  EXPECT_TRUE(free_now(path));
}

// A process that holds the lock keeps it from this one until it dies, killed without a chance
// to release it; its lock file stays.
TEST(UpdateLock, AnotherProcessHoldsItUntilItIsKilled) {
  TempDir dir;
  const std::filesystem::path path = dir / "update.lock";
  BackgroundProgram holder(VELLOMAR_LOCK_HOLDER, {path.string()});
  std::optional<std::string> said =
      holder.wait_for_line([](std::string_view) { return true; }, 30s);
  ASSERT_EQ(said, "held");
  EXPECT_FALSE(free_now(path));

  EXPECT_EQ(holder.kill_and_wait(), testing::kKilledStatus);
  EXPECT_TRUE(free_now(path));
  EXPECT_TRUE(std::filesystem::is_regular_file(path));
}

// A program started while the lock is held does not hold it on: once this process lets go,
// the lock is free while that program still runs.
TEST(UpdateLock, AProgramStartedMeanwhileDoesNotInheritIt) {
  TempDir dir;
  const std::filesystem::path path = dir / "update.lock";
  const std::filesystem::path go = dir / "go";
  testing::install_fake_game(dir / "game", 0, go);

  Result<std::optional<UpdateLock>> lock = UpdateLock::try_take(path);
  ASSERT_TRUE(lock && lock->has_value());
  BackgroundProgram child(dir / "game" / "Burnout_PC.exe", {});
  (*lock)->release();
  // The child may still be on its way from fork to exec, holding a copy until its start ends.
  bool freed = false;
  for (auto deadline = std::chrono::steady_clock::now() + 5s;
       !freed && std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
    freed = free_now(path);
  }
  EXPECT_TRUE(freed) << "the started program holds the lock";
  EXPECT_FALSE(child.wait_for_exit(0ms)) << "the program ended too soon to tell";

  write_text(go, "");
  EXPECT_EQ(child.wait_for_exit(30s), 0);
}

TEST(UpdateLock, RefusedWithTheReasonWhereItCannotBeMade) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path& dir)> place;
    std::function<std::string()> reason;
  };
  const Case cases[] = {
    {"no folder", [](const auto& dir) { std::filesystem::remove(dir); },
     [] { return testing::folder_missing_text(); }},
#if !defined(_WIN32)  // Wine makes no links
    // A link is never followed: not to make a file elsewhere, nor to lock one.
    {"a link to nothing",
     [](const auto& dir) {
       std::filesystem::create_symlink(dir / "elsewhere", dir / "update.lock");
     },
     [] { return os_error_text(ELOOP); }},
    {"a link to a file",
     [](const auto& dir) {
       write_text(dir / "elsewhere", "someone's");
       std::filesystem::create_symlink(dir / "elsewhere", dir / "update.lock");
     },
     [] { return os_error_text(ELOOP); }},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root;
    const std::filesystem::path dir = root / "folder";
    std::filesystem::create_directory(dir);
    c.place(dir);
    const bool had_elsewhere = std::filesystem::exists(dir / "elsewhere");

    Result<std::optional<UpdateLock>> lock = UpdateLock::try_take(dir / "update.lock");
    ASSERT_FALSE(lock);
    EXPECT_EQ(lock.error(), "Cannot create " + (dir / "update.lock").string() + ": " + c.reason());
    EXPECT_EQ(std::filesystem::exists(dir / "elsewhere"), had_elsewhere);
    if (had_elsewhere) {
      EXPECT_EQ(read_text(dir / "elsewhere"), "someone's");
      EXPECT_TRUE(free_now(dir / "elsewhere"));
    }
  }
}

}  // namespace
}  // namespace vellomar::platform
