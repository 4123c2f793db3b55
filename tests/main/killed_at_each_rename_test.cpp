// A runtime update killed at each of its renames in turn (strace stops the real executable as
// it enters the chosen rename), over a game folder whose files are partly read-only: whatever
// the moment, every game file is whole, old or new, a read-only one is still read-only, and the
// next run installs the new release with the read-only files still read-only. The launcher
// replacing itself, killed at each of its links and renames in turn, always leaves a whole
// launcher, old or new, under its name, also where no link can be made.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>
#include <memory>

#include "main/update_scenario.h"
#include "support/background_program.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace vellomar {
namespace {

using testing::files_under;
using testing::LauncherSetup;
using testing::ProgramRun;
using testing::read_text;
using testing::release_manifest;
using testing::run_program;
using testing::runtime_state_text;
using testing::TempDir;
using testing::write_text;

using Files = std::map<std::string, std::string>;

constexpr const char* kStrace = "/usr/bin/strace";
constexpr const char* kRenames = "rename,renameat,renameat2";
constexpr const char* kLinks = "link,linkat";

// Runs `program`, killed as it enters the `count`-th call of one of `syscalls` (strace counts
// each of them on its own), and with every call of `refused` failing with EPERM when that is
// given; its exit status.
int run_killed_at(const std::string& syscalls, int count, const std::filesystem::path& program,
                  std::vector<std::string> args, const std::string& refused = "") {
  // strace tampers with traced calls only.
  std::string traced = refused.empty() ? syscalls : syscalls + "," + refused;
  std::vector<std::string> tracing = {
      "-f",
      "-o",
      "/dev/null",
      "-e",
      "trace=" + traced,
      "-e",
      "inject=" + syscalls + ":signal=SIGKILL:when=" + std::to_string(count)};
  if (!refused.empty()) tracing.insert(tracing.end(), {"-e", "inject=" + refused + ":error=EPERM"});
  tracing.push_back(program.string());
  args.insert(args.begin(), tracing.begin(), tracing.end());
  // The leak checker of a sanitized build cannot work under a tracer and would turn the run
  // that gets past the last call into a failure.
  return run_program(kStrace, args, {.environment = {{"ASAN_OPTIONS", "detect_leaks=0"}}})
      .exit_code;
}

Files release_files(int release) {
  std::string tag = "release " + std::to_string(release) + " of ";
  return {{"Burnout_PC.exe", tag + "the executable"},
          {"data/game.dll", tag + "the library"},
          {"data/sounds.bin", tag + "the sounds"},
          {"readme.txt", tag + "the notes"}};
}

// The player (or the game's installer) marked these read-only.
const std::map<std::string, mode_t> kReadOnlyModes = {{"Burnout_PC.exe", 0555},
                                                      {"data/game.dll", 0444}};

class KilledAtEachRename : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(kStrace)) {
      GTEST_SKIP() << "strace is not installed (scripts/setup.sh installs it)";
    }
    ASSERT_TRUE(testing::zip_release(release_files(2), work_ / "tree", work_ / "release2.zip"));
    release_ = std::make_unique<testing::ServedRelease>(work_ / "release2.zip");
    setup_.use_manifest(release_->manifest_url());
  }

  void install_release_one() const {
    std::filesystem::remove_all(setup_.game);
    for (const auto& [name, contents] : release_files(1))
      write_text(setup_.game / name, contents);
    for (const auto& [name, mode] : kReadOnlyModes)
      std::filesystem::permissions(setup_.game / name, std::filesystem::perms(mode));
    write_text(setup_.game / ".vellomar-runtime.json", runtime_state_text("1.0.0", "aa"));
  }

  // Runs --update-only, killed as it enters its `rename`-th rename; its exit status.
  int update_killed_at(int rename) const {
    return run_killed_at(kRenames, rename, setup_.launcher,
                         {"--game-dir", setup_.game.string(), "--update-only"});
  }

  // Every game file whole, old or (when `only_new`) new; the read-only ones still read-only.
  void expect_whole_and_marked(bool only_new) const {
    Files files;
    for (auto& [name, contents] : files_under(setup_.game))
      files[name] = contents;
    const Files old_release = release_files(1);
    for (const auto& [name, new_contents] : release_files(2)) {
      const std::string& found = files[name];
      if (only_new) {
        EXPECT_EQ(found, new_contents) << name;
      } else {
        EXPECT_TRUE(found == new_contents || found == old_release.at(name))
            << name << ": " << found;
      }
    }
    for (const auto& [name, mode] : kReadOnlyModes) {
      struct stat info {};
      ASSERT_EQ(::lstat((setup_.game / name).c_str(), &info), 0) << name;
      EXPECT_EQ(info.st_mode & 0777, mode) << name << " lost its read-only mark";
    }
  }

  TempDir work_;
  std::unique_ptr<testing::ServedRelease> release_;
  LauncherSetup setup_{"http://127.0.0.1:1/unused.json"};
};

TEST_F(KilledAtEachRename, LeavesReadOnlyFilesReadOnlyNowAndAfterTheNextRun) {
  int kills = 0;
  for (int rename = 1;; ++rename) {
    SCOPED_TRACE("killed at rename " + std::to_string(rename));
    install_release_one();
    int status = update_killed_at(rename);
    if (status == 0) break;  // past the last rename: the update ran to its end
    ASSERT_EQ(status, testing::kKilledStatus);
    ASSERT_LT(rename, 50) << "the update never ends";
    ++kills;
    expect_whole_and_marked(/*only_new=*/false);

    ProgramRun next = setup_.run({"--update-only"});
    EXPECT_EQ(next.exit_code, 0) << next.err;
    expect_whole_and_marked(/*only_new=*/true);
  }
  // The download, the four files and the record at least.
  EXPECT_GE(kills, 6);
}

TEST_F(KilledAtEachRename, LeavesAWholeLauncherUnderItsNameWhenItReplacesItself) {
  const std::string new_build = "#!/bin/sh\nexit 0\n";
  write_text(work_ / "new-launcher", new_build);
  testing::TestServer builds(
      testing::ServedRoutes{{.path = "/new-launcher", .body_file = work_ / "new-launcher"}});
  testing::TestServer manifests(testing::ServedRoutes{
      {.path = "/latest.json",
       .body =
           release_manifest({"2.0.0", release_->archive_url(), release_->digest},
                            testing::ServedArtifact{"1.1.0", builds.url("/new-launcher"),
                                                    testing::sha256sum(work_ / "new-launcher")})}});
  const std::string old_build = read_text(setup_.launcher);

  struct Kills {
    const char* syscalls;
    const char* refused;  // calls that fail, as on a file system without links
    int least;
  };
  // The swap makes one link and three renames (the download's, the backup's, the new build's);
  // with links refused, the backup is a copy, renamed into place.
  for (const Kills& kills_at :
       {Kills{kLinks, "", 1}, Kills{kRenames, "", 3}, Kills{kRenames, kLinks, 3}}) {
    const std::string syscalls = kills_at.syscalls;
    int kills = 0;
    for (int call = 1;; ++call) {
      SCOPED_TRACE("killed at call " + std::to_string(call) + " of " + syscalls +
                   (*kills_at.refused ? ", links refused" : ""));
      std::filesystem::remove_all(setup_.bin);
      testing::install_launcher_copy(setup_.bin);
      setup_.use_manifest(manifests.url("/latest.json"));
      int status =
          run_killed_at(syscalls, call, setup_.launcher,
                        {"--game-dir", setup_.game.string(), "--update-only"}, kills_at.refused);
      if (status == 0) break;  // past the last call: the update ran to its end
      ASSERT_EQ(status, testing::kKilledStatus);
      ASSERT_LT(call, 20) << "the update never ends";
      ++kills;
      ASSERT_TRUE(std::filesystem::exists(setup_.launcher)) << "no launcher under its name";
      std::string found = read_text(setup_.launcher);
      EXPECT_TRUE(found == old_build || found == new_build)
          << "the launcher is neither the old build nor the new one (" << found.size() << " bytes)";
      // Killed at its rename, the backup's copy is whole, and a file of its own.
      for (const std::string& name : testing::names_in(setup_.bin)) {
        if (!*kills_at.refused || !name.starts_with(".vellomar-launcher.old.exe.")) continue;
        EXPECT_EQ(std::filesystem::hard_link_count(setup_.bin / name), 1u) << name;
        EXPECT_TRUE(read_text(setup_.bin / name) == old_build) << name;
      }

      // The old build was killed, so it runs again and finishes the update: nothing of the
      // killed one is left.
      ProgramRun next = setup_.run({"--update-only"});
      EXPECT_EQ(next.exit_code, 0) << next.err;
      EXPECT_EQ(read_text(setup_.launcher), new_build);
      EXPECT_EQ(testing::names_in(setup_.bin),
                (std::vector<std::string>{".vellomar-launcher-update.lock", "launcher.json",
                                          "vellomar-launcher", "vellomar-launcher.old.exe"}));
    }
    EXPECT_GE(kills, kills_at.least) << syscalls;
  }
}

}  // namespace
}  // namespace vellomar
