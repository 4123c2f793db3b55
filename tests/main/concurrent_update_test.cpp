// Two updates of one folder at once, run as real launchers: the second, started while the first
// downloads or extracts, ends at once and touches nothing, and the first installs the right
// bytes; a killed update leaves nothing that stops the next one; a launcher that replaced itself
// leaves its lock free for the launcher it starts, which can update in its turn.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <tuple>

#include "main/update_scenario.h"
#include "platform/utf8_path.h"
#include "support/background_program.h"
#include "support/fake_game.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace vellomar {
namespace {

using namespace std::chrono_literals;
using testing::BackgroundProgram;
using testing::files_under;
using testing::LauncherSetup;
using testing::lines_of;
using testing::ProgramRun;
using testing::read_text;
using testing::release_manifest;
using testing::runtime_state_text;
using testing::ServedArtifact;
using testing::ServedRoutes;
using testing::sha256sum;
using testing::TempDir;
using testing::TestServer;
using testing::write_text;

using Files = std::vector<std::pair<std::string, std::string>>;

// What can be seen of the files under `folder` without opening them: their names, sizes and
// times. A launcher at work there is not disturbed (Windows refuses to replace a file that
// another program has open).
using Listing = std::vector<std::tuple<std::string, uintmax_t, std::filesystem::file_time_type>>;

Listing listing(const std::filesystem::path& folder) {
  Listing files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    if (item.is_directory()) continue;
    files.emplace_back(std::filesystem::relative(item.path(), folder).generic_string(),
                       item.file_size(), item.last_write_time());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The files under `folder` once `file_in_use` is among them and they have stopped changing: a
// launcher whose download the server holds, or whose standard error the test no longer reads
// (see BackgroundProgram), soon waits, but the step under way first runs to its end.
Files held_at(const std::filesystem::path& folder, const std::string& file_in_use) {
  std::optional<Listing> last;
  for (int look = 0; look < 200; ++look) {
    try {
      Listing now = listing(folder);
      if (now == last) return files_under(folder);
      if (std::any_of(now.begin(), now.end(),
                      [&](const auto& file) { return std::get<0>(file) == file_in_use; })) {
        last = std::move(now);
      }
    } catch (const std::filesystem::filesystem_error&) {
      last.reset();  // a file went while it was looked at
    }
    std::this_thread::sleep_for(300ms);
  }
  ADD_FAILURE() << folder << " never came to rest with " << file_in_use;
  return {};
}

// Whether `path` appears within `timeout`: a restarted launcher runs on after the one that
// started it has ended.
bool appears(const std::filesystem::path& path, std::chrono::milliseconds timeout) {
  for (auto deadline = std::chrono::steady_clock::now() + timeout;
       std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(50ms)) {
    if (std::filesystem::exists(path)) return true;
  }
  return std::filesystem::exists(path);
}

std::string refused_line(const std::filesystem::path& folder) {
  return "[vellomar] Update failed: Another update of " + platform::path_display_text(folder) +
         " is running";
}

// The game files of a runtime release: an executable and enough data files that an extraction
// whose progress lines go unread blocks long before its end.
std::map<std::string, std::string> release_files(int release) {
  return testing::release_files(release, 300);
}

class ConcurrentRuntimeUpdate : public ::testing::Test {
 protected:
  ConcurrentRuntimeUpdate() {
    testing::zip_release(release_files(2), work_ / "tree", work_ / "release2.zip");
    archive_size_ = std::filesystem::file_size(work_ / "release2.zip");
    digest_ = sha256sum(work_ / "release2.zip");
  }

  TempDir work_;
  size_t archive_size_ = 0;
  std::string digest_;
};

TEST_F(ConcurrentRuntimeUpdate, ASecondUpdateDuringTheFirstEndsAtOnceAndTouchesNothing) {
  struct Case {
    const char* moment;
    // Where the first update waits: the server holds the archive half-way, or the launcher
    // blocks on its unread progress lines, one per extracted entry.
    bool held_by_server;
    std::function<bool(std::string_view)> reached;
    const char* file_in_use;
  };
  const Case cases[] = {
      {"download", true,
       [](std::string_view line) { return line.ends_with("Downloading runtime v2.0.0..."); },
       ".vellomar-runtime-update.download.tmp"},
      {"extraction", false,
       [](std::string_view line) {
         return line.ends_with("% Extracting runtime files...") &&
                !line.starts_with("[vellomar]  78%");
       },
       ".vellomar-runtime-update.zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moment);
    TestServer archives(ServedRoutes{
        {.path = "/release2.zip",
         .body_file = work_ / "release2.zip",
         .hold_after = c.held_by_server ? std::optional(archive_size_ / 2) : std::nullopt}});
    TestServer manifests(ServedRoutes{
        {.path = "/latest.json",
         .body = release_manifest({"2.0.0", archives.url("/release2.zip"), digest_})}});
    LauncherSetup setup(manifests.url("/latest.json"));
    for (const auto& [name, contents] : release_files(1))
      write_text(setup.game / name, contents);
    write_text(setup.game / ".vellomar-runtime.json", runtime_state_text("1.0.0", "aa"));

    BackgroundProgram first(setup.launcher, {"--game-dir", setup.game.string(), "--update-only"});
    ASSERT_TRUE(first.wait_for_line(c.reached, 60s)) << "the first update never got there";
    const Files held = held_at(setup.game, c.file_in_use);

    ProgramRun second = setup.run({"--update-only"});
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_EQ(lines_of(second.err),
              (std::vector<std::string>{
                  "[vellomar] Checking " + manifests.url("/latest.json") + " for updates...",
                  "[vellomar] Updating game runtime 1.0.0 -> 2.0.0...", refused_line(setup.game)}));
    EXPECT_TRUE(files_under(setup.game) == held) << "the second update changed the folder";

    archives.release_held();
    EXPECT_EQ(first.wait_for_exit(120s), std::optional<int>(0))
        << (first.lines().empty() ? "" : first.lines().back());
    std::map<std::string, std::string> files;
    for (auto& [name, contents] : files_under(setup.game))
      files[name] = contents;
    const std::string state = files[".vellomar-runtime.json"];
    EXPECT_NE(state.find("\"version\": \"2.0.0\""), std::string::npos) << state;
    EXPECT_NE(state.find("\"sha256\": \"" + digest_ + "\""), std::string::npos) << state;
    files.erase(".vellomar-runtime.json");
    EXPECT_EQ(files.erase(".vellomar-runtime-update.lock"), 1u);
    EXPECT_TRUE(files == release_files(2)) << "the game files are not release 2's";
    EXPECT_EQ(archives.requests().size(), 1u) << "the second update downloaded";
  }
}

// What the launcher downloads as its new build: a program that records the arguments it was
// started with to $RECORD_TO.
std::string new_build() {
#if defined(_WIN32)
  return read_text(VELLOMAR_RECORD_ARGUMENTS);
#else
  return "#!/bin/sh\n"
         "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$RECORD_TO.part\"\n"
         "mv \"$RECORD_TO.part\" \"$RECORD_TO\"\n"
         "exit 0\n# " +
         std::string(200'000, 'x') + "\n";
#endif
}

// The second launcher, started while the server holds the first's download half-way, ends at
// once and leaves the folder as it was. The first then either finishes, and its new build is
// started, or is killed, and the next run finds nothing in its way.
TEST(ConcurrentLauncherUpdate, ASecondUpdateDuringTheDownloadEndsAtOnceAndTouchesNothing) {
  TempDir work;
  write_text(work / "new-launcher", new_build());
  const std::string digest = sha256sum(work / "new-launcher");
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "the first is killed" : "the first finishes");
    TestServer builds(ServedRoutes{{.path = "/new-launcher",
                                    .body_file = work / "new-launcher",
                                    .hold_after = new_build().size() / 2}});
    TestServer manifests(ServedRoutes{
        {.path = "/latest.json",
         .body = release_manifest({"2.0.0", "http://127.0.0.1:1/runtime.zip", ""},
                                  ServedArtifact{"1.1.0", builds.url("/new-launcher"), digest})}});
    LauncherSetup setup(manifests.url("/latest.json"));
    const std::string old_build = read_text(setup.launcher);
    const std::filesystem::path record = setup.dir / "record";
    const testing::RunOptions recording{.environment = {{"RECORD_TO", record.string()}}};

    BackgroundProgram first(setup.launcher, {"--game-dir", setup.game.string(), "--update-only"},
                            recording);
    ASSERT_TRUE(first.wait_for_line(
        [](std::string_view line) { return line.ends_with("Downloading launcher v1.1.0..."); },
        60s));
    const Files held = held_at(setup.bin, ".vellomar-launcher.download.tmp");

    ProgramRun second = setup.run({"--update-only"}, recording);
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_EQ(lines_of(second.err),
              (std::vector<std::string>{
                  "[vellomar] Checking " + manifests.url("/latest.json") + " for updates...",
                  "[vellomar] Updating launcher 1.0.0 -> 1.1.0...", refused_line(setup.bin)}));
    EXPECT_TRUE(files_under(setup.bin) == held) << "the second update changed the folder";

    builds.release_held();
    if (killed) {
      EXPECT_EQ(first.kill_and_wait(), testing::kKilledStatus);
      EXPECT_TRUE(read_text(setup.launcher) == old_build);
      ProgramRun next = setup.run({"--update-only"}, recording);
      EXPECT_EQ(next.exit_code, 0) << next.err;
    } else {
      EXPECT_EQ(first.wait_for_exit(60s), std::optional<int>(0))
          << (first.lines().empty() ? "" : first.lines().back());
    }
    EXPECT_TRUE(read_text(setup.launcher) == new_build()) << "the new build is not in place";
    EXPECT_TRUE(read_text(setup.bin / "vellomar-launcher.old.exe") == old_build);
    // Started with the arguments of the launcher that installed it.
    ASSERT_TRUE(appears(record, 10s)) << "the new build was not started";
    EXPECT_EQ(read_text(record), "--game-dir" + std::string(1, '\0') + setup.game.string() + '\0' +
                                     "--update-only" + '\0');
  }
}

// With auto-update on and the game folder the launcher's own (no --game-dir), a launcher update
// starts the new launcher, which updates the runtime in the same folder while the old one may
// still be ending, then boots the game. Its lock and the runtime's are two files.
TEST(ConcurrentLauncherUpdate, TheRestartedLauncherUpdatesTheRuntimeInTheSameFolder) {
  TempDir work;
  testing::zip_release({{"data/runtime.bin", "runtime 2"}}, work / "tree", work / "runtime.zip");
  const std::string runtime_digest = sha256sum(work / "runtime.zip");
  // The new build is a real launcher: this one.
  const std::string build = read_text(testing::launcher_binary());
  TestServer files(ServedRoutes{{.path = "/runtime.zip", .body_file = work / "runtime.zip"},
                                {.path = "/launcher",
                                 .body_file = testing::launcher_binary(),
                                 .hold_after = build.size() / 2}});
  const ServedArtifact runtime{"2.0.0", files.url("/runtime.zip"), runtime_digest};
  // What the old launcher finds, then what the new one finds: itself, already installed.
  TestServer manifests(ServedRoutes{
      {.path = "/old.json",
       .body = release_manifest(runtime, ServedArtifact{"1.1.0", files.url("/launcher"),
                                                        sha256sum(testing::launcher_binary())})},
      {.path = "/new.json",
       .body = release_manifest(runtime, ServedArtifact{"1.0.0", files.url("/launcher"), ""})}});
  LauncherSetup setup(manifests.url("/old.json"));
  testing::install_fake_game(setup.bin);

  BackgroundProgram first(setup.launcher, {"--skip-launcher", "--auto-update"});
  ASSERT_TRUE(first.wait_for_line(
      [](std::string_view line) { return line.ends_with("Downloading launcher v1.1.0..."); }, 60s));
  setup.use_manifest(manifests.url("/new.json"));
  files.release_held();

  // Both launchers write to the same standard error; it ends when the last of them does.
  EXPECT_FALSE(first.wait_for_line([](std::string_view) { return false; }, 120s));
  EXPECT_EQ(first.wait_for_exit(10s), std::optional<int>(0));
  const std::vector<std::string>& lines = first.lines();
  auto at = [&](const std::string& text) {
    return std::find(lines.begin(), lines.end(), text) - lines.begin();
  };
  const auto restarting = at("[vellomar] 100% Launcher v1.1.0 ready \u2014 restarting...");
  const auto checking = at("[vellomar] Checking " + manifests.url("/new.json") + " for updates...");
  const auto installed = at("[vellomar] 100% Runtime v2.0.0 installed!");
  EXPECT_LT(restarting, checking);
  EXPECT_LT(checking, installed);
  EXPECT_LT(installed, static_cast<std::ptrdiff_t>(lines.size())) << "no runtime update";

  EXPECT_EQ(read_text(setup.bin / "data" / "runtime.bin"), "runtime 2");
  EXPECT_NE(read_text(setup.bin / ".vellomar-runtime.json").find("\"version\": \"2.0.0\""),
            std::string::npos);
  EXPECT_TRUE(appears(testing::game_record_path(setup.bin), 10s)) << "the game was not booted";
  EXPECT_TRUE(std::filesystem::is_regular_file(setup.bin / ".vellomar-launcher-update.lock"));
  EXPECT_TRUE(std::filesystem::is_regular_file(setup.bin / ".vellomar-runtime-update.lock"));
}

#if !defined(_WIN32)
// The launcher's lock is free again before the new build starts: the new build (a script)
// tries it while the old launcher, held at its exit by strace, still runs.
TEST(ConcurrentLauncherUpdate, TheNewBuildFindsTheLockFreeWhileTheOldLauncherRuns) {
  constexpr const char* kStrace = "/usr/bin/strace";
  if (!std::filesystem::exists(kStrace)) {
    GTEST_SKIP() << "strace is not installed (scripts/setup.sh installs it)";
  }
  TempDir work;
  write_text(work / "new-launcher",
             "#!/bin/sh\n"
             "lock=\"$(dirname \"$0\")/.vellomar-launcher-update.lock\"\n"
             "if [ ! -e \"$lock\" ]; then said=missing\n"
             "elif flock -n \"$lock\" true; then said=free\n"
             "else said=held; fi\n"
             "if kill -0 \"$PPID\" 2>/dev/null; then said=\"$said, old launcher running\"; fi\n"
             "printf '%s' \"$said\" > \"$RECORD_TO.part\"\n"
             "mv \"$RECORD_TO.part\" \"$RECORD_TO\"\n");
  TestServer builds(ServedRoutes{{.path = "/new-launcher", .body_file = work / "new-launcher"}});
  TestServer manifests(
      ServedRoutes{{.path = "/latest.json",
                    .body = release_manifest({"2.0.0", "http://127.0.0.1:1/runtime.zip", ""},
                                             ServedArtifact{"1.1.0", builds.url("/new-launcher"),
                                                            sha256sum(work / "new-launcher")})}});
  LauncherSetup setup(manifests.url("/latest.json"));
  const std::filesystem::path record = setup.dir / "record";

  // The old launcher's exit waits 3 s; the new build, its child, is not traced.
  ProgramRun run = testing::run_program(
      kStrace,
      {"-o", "/dev/null", "-e", "trace=exit_group", "-e", "inject=exit_group:delay_enter=3000000",
       setup.launcher.string(), "--game-dir", setup.game.string(), "--update-only"},
      {.environment = {{"RECORD_TO", record.string()}, {"ASAN_OPTIONS", "detect_leaks=0"}}});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  ASSERT_TRUE(appears(record, 10s)) << "the new build was not started";
  EXPECT_EQ(read_text(record), "free, old launcher running");
}
#endif

}  // namespace
}  // namespace vellomar
