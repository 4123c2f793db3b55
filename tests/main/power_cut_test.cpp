// A power cut during and after a runtime update, staged on real file systems: the game folder
// lives on a loop-mounted ext4 or XFS image, which is shut down without flushing its log
// (`xfs_io -x -c shutdown`, as if the machine lost power) at chosen moments of the update,
// then mounted again. Whatever reached the disk must still be a consistent installation: no
// runtime file half-written or empty, the player's files untouched, and a record that never
// names the new release while a game file is not yet the new one. A normal run afterwards must
// leave exactly the new release. Needs root and loop devices.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <thread>

#include "main/update_scenario.h"
#include "platform/durable_storage.h"
#include "support/background_program.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace vellomar {
namespace {

using namespace std::chrono_literals;
using testing::BackgroundProgram;
using testing::files_under;
using testing::LauncherSetup;
using testing::ProgramRun;
using testing::random_bytes;
using testing::release_manifest;
using testing::run_program;
using testing::runtime_state_text;
using testing::ServedRoutes;
using testing::TempDir;
using testing::TestServer;
using testing::write_text;

using Files = std::map<std::string, std::string>;

// More entries than progress lines fit into the launcher's unread standard error, so that an
// update the test stops reading is stopped mid-extraction.
constexpr int kDataFiles = 300;
constexpr int kExtractionLinesRead = 120;

// The runtime files of a release. Release 2 replaces every file of release 1 and adds some
// of its own, including a large one that stays in the page cache for a while.
Files release_files(int release) {
  Files files;
  files["Burnout_PC.exe"] = release == 1 ? "executable of release 1\n" : random_bytes(1, 3 << 20);
  for (int i = 0; i < kDataFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "data/file_%03d.bin", i);
    files[name] = release == 1 ? "release 1 of " + std::string(name)
                               : random_bytes(static_cast<uint32_t>(100 + i), 8192);
  }
  if (release == 2) {
    for (int i = 0; i < 20; ++i)
      files["new/added_" + std::to_string(i) + ".bin"] = random_bytes(1000 + i, 20000);
  }
  return files;
}

// What the player owns in the game folder; the archive carries other versions of these, which
// the update must skip.
const Files kPlayerFiles = {{"config.ini", "[Video]\nWidth=1920\n"},
                            {"mods/my_mod.dll", "the player's mod"},
                            {"memcard/Profile.sav", "the player's progress"}};

// Runs a system tool and fails the test when it does not succeed.
ProgramRun run_tool(const std::string& tool, const std::vector<std::string>& args) {
  ProgramRun run = run_program(tool, args, {.timeout_seconds = 120});
  EXPECT_EQ(run.exit_code, 0) << tool << ": " << run.err << run.out;
  return run;
}

// Why the test cannot run here, or nothing when it can.
std::optional<std::string> missing_privileges() {
  if (::geteuid() != 0) return "needs root to attach loop devices and mount file systems";
  if (!std::filesystem::exists("/dev/loop-control")) return "this machine has no loop devices";
  return std::nullopt;
}

// A file system in a sparse image file, attached to a loop device and mounted. Everything is
// taken down when the object goes, also after a failed check.
class LoopFileSystem {
 public:
  LoopFileSystem(const std::string& type, const TempDir& work)
      : image_(work / (type + ".img")), mount_point_(work / ("mnt-" + type)), type_(type) {
    run_tool("/usr/bin/truncate", {"-s", "400M", image_.string()});
    if (type == "xfs") {
      run_tool("/usr/sbin/mkfs.xfs", {"-q", "-f", image_.string()});
    } else {
      run_tool("/usr/sbin/mkfs.ext4", {"-q", "-F", image_.string()});
    }
    ProgramRun attached = run_tool("/usr/sbin/losetup", {"-f", "--show", image_.string()});
    device_ = attached.out.substr(0, attached.out.find('\n'));
    std::filesystem::create_directories(mount_point_);
    mount();
  }

  ~LoopFileSystem() {
    if (mounted_) run_program("/usr/bin/umount", {mount_point_.string()});
    if (!device_.empty()) run_program("/usr/sbin/losetup", {"-d", device_});
  }

  const std::filesystem::path& path() const { return mount_point_; }

  // The power cut: the file system stops at once, and what its log had not written is lost.
  void cut_power() const {
    run_tool("/usr/sbin/xfs_io", {"-x", "-c", "shutdown", path().string()});
  }

  // After the cut: the file system comes back as the disk holds it.
  void mount_again() {
    run_tool("/usr/bin/umount", {mount_point_.string()});
    mounted_ = false;
    mount();
  }

 private:
  void mount() {
    run_tool("/usr/bin/mount", {"-t", type_, device_, mount_point_.string()});
    mounted_ = true;
  }

  std::filesystem::path image_;
  std::filesystem::path mount_point_;
  std::string type_;
  std::string device_;
  bool mounted_ = false;
};

enum class Moment {
  kDuringExtraction,  // after some files were extracted
  kAfterLastRename,   // as soon as the last file is reported
  kRightAfterExit,    // as soon as the launcher has ended
  kSecondsAfterExit,  // after ext4's five-second journal commit
};

class PowerCut : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (std::optional<std::string> missing = missing_privileges()) GTEST_SKIP() << *missing;

    Files tree = release_files(2);
    for (const auto& [name, contents] : kPlayerFiles)
      tree[name] = "the release's own " + name;
    ASSERT_TRUE(testing::zip_release(tree, work_ / "tree", work_ / "release2.zip"));
    release_ = std::make_unique<testing::ServedRelease>(work_ / "release2.zip");
    setup_.use_manifest(release_->manifest_url());

    file_system_ = std::make_unique<LoopFileSystem>(GetParam(), work_);
  }

  std::filesystem::path game() const { return file_system_->path() / "game"; }

  // Release 1 installed and recorded, with the player's files, all of it on disk.
  void install_release_one() const {
    std::filesystem::remove_all(game());
    for (const auto& [name, contents] : release_files(1))
      write_text(game() / name, contents);
    for (const auto& [name, contents] : kPlayerFiles)
      write_text(game() / name, contents);
    write_text(game() / ".vellomar-runtime.json", old_record_);
    ::sync();
  }

  BackgroundProgram start_update() const {
    return BackgroundProgram(setup_.launcher, {"--game-dir", game().string(), "--update-only"});
  }

  // Runs an update and cuts the power at `moment`.
  void update_with_a_power_cut(Moment moment) const {
    BackgroundProgram update = start_update();
    // The start report and one per extracted entry (folders too), the skipped ones aside.
    const int all_extraction_lines =
        1 + static_cast<int>(release_files(2).size()) + 2 /* data/, new/ */;
    int extraction_lines = 0;
    auto extracted = [&](int wanted) {
      return [&extraction_lines, wanted](std::string_view line) {
        if (line.ends_with("Extracting runtime files...")) ++extraction_lines;
        return extraction_lines == wanted;
      };
    };
    switch (moment) {
      case Moment::kDuringExtraction:
        ASSERT_TRUE(update.wait_for_line(extracted(kExtractionLinesRead), 60s))
            << "no extraction progress";
        break;
      case Moment::kAfterLastRename:
        ASSERT_TRUE(update.wait_for_line(extracted(all_extraction_lines), 60s))
            << "the extraction did not end: " << extraction_lines << " lines";
        break;
      case Moment::kRightAfterExit:
      case Moment::kSecondsAfterExit:
        ASSERT_EQ(update.wait_for_exit(60s), std::optional<int>(0));
        if (moment == Moment::kSecondsAfterExit) std::this_thread::sleep_for(7s);
        break;
    }
    file_system_->cut_power();
    update.kill_and_wait();
    file_system_->mount_again();
  }

  // What the disk holds after the cut is an installation the next run can trust.
  void expect_a_consistent_folder() const {
    Files files;
    for (auto& [name, contents] : files_under(game()))
      files[name] = contents;

    for (const auto& [name, contents] : kPlayerFiles) {
      EXPECT_TRUE(files[name] == contents) << "the player's " << name << " changed";
      files.erase(name);
    }
    const Files old_release = release_files(1);
    bool all_new = true;
    for (const auto& [name, new_contents] : release_files(2)) {
      auto found = files.find(name);
      if (found == files.end()) {
        EXPECT_FALSE(old_release.contains(name)) << name << " of the old release is gone";
        all_new = false;
        continue;
      }
      if (found->second != new_contents) {
        all_new = false;
        EXPECT_TRUE(old_release.contains(name) && found->second == old_release.at(name))
            << name << " is neither old nor new (" << found->second.size() << " bytes)";
      }
      files.erase(found);
    }
    std::string record = files[".vellomar-runtime.json"];
    files.erase(".vellomar-runtime.json");
    if (!all_new) {
      EXPECT_EQ(record, old_record_) << "the record vouches for files that are not all new";
    } else {
      EXPECT_TRUE(record == old_record_ ||
                  record.find("\"version\": \"2.0.0\"") != std::string::npos)
          << record;
    }
    // What else may be there: the update's own files, which the next run replaces or removes.
    for (const auto& [name, contents] : files) {
      bool update_file = name.ends_with(".new.tmp") || name == ".vellomar-runtime-update.zip" ||
                         name == ".vellomar-runtime-update.download.tmp" ||
                         name == ".vellomar-runtime-update.lock" ||
                         name.starts_with("..vellomar-runtime.json.");
      EXPECT_TRUE(update_file) << "unexpected file " << name;
    }
  }

  // A normal run leaves exactly the new release, the record, the update's lock file and the
  // player's files.
  void expect_the_next_run_to_finish_the_job() const {
    ProgramRun run = run_program(setup_.launcher, {"--game-dir", game().string(), "--update-only"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    Files files;
    for (auto& [name, contents] : files_under(game()))
      files[name] = contents;
    std::string record = files[".vellomar-runtime.json"];
    EXPECT_NE(record.find("\"version\": \"2.0.0\""), std::string::npos) << record;
    EXPECT_NE(record.find("\"sha256\": \"" + release_->digest + "\""), std::string::npos) << record;
    files.erase(".vellomar-runtime.json");
    EXPECT_EQ(files.erase(".vellomar-runtime-update.lock"), 1u) << "the lock file is gone";
    Files expected = release_files(2);
    expected.insert(kPlayerFiles.begin(), kPlayerFiles.end());
    EXPECT_EQ(files.size(), expected.size());
    for (const auto& [name, contents] : expected)
      EXPECT_TRUE(files[name] == contents) << name << " differs from the new release";
  }

  TempDir work_;
  std::unique_ptr<testing::ServedRelease> release_;
  LauncherSetup setup_{"http://127.0.0.1:1/unused.json"};
  std::unique_ptr<LoopFileSystem> file_system_;
  const std::string old_record_ = runtime_state_text("1.0.0", "aa");
};

TEST_P(PowerCut, LeavesOldOrNewFilesAndARecordThatNeverRunsAhead) {
  const std::pair<Moment, const char*> moments[] = {
      {Moment::kDuringExtraction, "during the extraction"},
      {Moment::kAfterLastRename, "right after the last rename"},
      {Moment::kRightAfterExit, "right after the launcher ended"},
      {Moment::kSecondsAfterExit, "seven seconds after the launcher ended"},
  };
  for (const auto& [moment, description] : moments) {
    SCOPED_TRACE(description);
    install_release_one();
    update_with_a_power_cut(moment);
    expect_a_consistent_folder();
    expect_the_next_run_to_finish_the_job();
  }
}

// A folder of the game that is a link onto another file system (of the other type): the
// renames there must be on disk before the record names the new release.
TEST_P(PowerCut, FlushesAFolderOnAnotherFileSystemBeforeTheRecord) {
  LoopFileSystem other(GetParam() == "xfs" ? "ext4" : "xfs", work_);
  const std::filesystem::path data = other.path() / "data";
  install_release_one();
  std::filesystem::copy(game() / "data", data, std::filesystem::copy_options::recursive);
  std::filesystem::remove_all(game() / "data");
  std::filesystem::create_directory_symlink(data, game() / "data");
  ::sync();

  ASSERT_EQ(start_update().wait_for_exit(60s), std::optional<int>(0));
  file_system_->cut_power();
  other.cut_power();
  file_system_->mount_again();
  other.mount_again();

  std::string record = testing::read_text(game() / ".vellomar-runtime.json");
  EXPECT_NE(record.find("\"version\": \"2.0.0\""), std::string::npos) << record;
  std::vector<std::string> old_files;
  for (const auto& [name, contents] : release_files(2)) {
    if (name.starts_with("data/") && testing::read_text(game() / name) != contents)
      old_files.push_back(name);
  }
  EXPECT_TRUE(old_files.empty()) << old_files.size() << " files of the linked folder are not the "
                                 << "new ones, such as " << old_files.front();
}

// Runs the launcher's update of itself under strace, which holds back the rename of the new
// build onto the launcher's name (its third: the download's, the backup's, then this one) for
// ten seconds, and cuts the power during the hold once everything before it is on disk.
void cut_power_while_the_launcher_swap_waits(LoopFileSystem& disk,
                                             const std::filesystem::path& launcher,
                                             const std::filesystem::path& game) {
  BackgroundProgram update("/usr/bin/strace",
                           {"-f", "-o", "/dev/null", "-e", "trace=rename", "-e",
                            "inject=rename:delay_enter=10000000:when=3", launcher.string(),
                            "--game-dir", game.string(), "--update-only"},
                           {.environment = {{"ASAN_OPTIONS", "detect_leaks=0"}}});
  ASSERT_TRUE(update.wait_for_line(
      [](std::string_view line) { return line.ends_with("90% Downloading launcher v1.1.0..."); },
      60s))
      << "the download did not end";
  const std::filesystem::path folder = launcher.parent_path();
  for (int wait = 0; !std::filesystem::exists(folder / "vellomar-launcher.old.exe"); ++wait) {
    ASSERT_LT(wait, 3000) << "no backup was made";
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(platform::flush_file_system(folder));
  ASSERT_TRUE(std::filesystem::exists(folder / ".vellomar-launcher.new")) << "the hold has ended";
  disk.cut_power();
  ASSERT_TRUE(update.wait_for_exit(60s)) << "the update did not end after the hold";
}

// The launcher replacing itself on the same kind of disk: after a cut while its last rename
// waits, right after it ended, and again seconds later, the executable's name holds a whole
// build, the old or the new one, and the next run finishes the update.
TEST_P(PowerCut, LeavesAWholeLauncherAfterItsSwap) {
  if (!std::filesystem::exists("/usr/bin/strace")) GTEST_SKIP() << "strace is not installed";
  // The new build: a script that ends at once, long enough to take many writes.
  const std::string new_build = "#!/bin/sh\nexit 0\n# " + std::string(3 << 20, 'x') + "\n";
  write_text(work_ / "new-launcher", new_build);
  TestServer builds(ServedRoutes{{.path = "/new-launcher", .body_file = work_ / "new-launcher"}});
  TestServer manifests(
      ServedRoutes{{.path = "/latest.json",
                    .body = release_manifest(
                        {"2.0.0", release_->archive_url(), release_->digest},
                        testing::ServedArtifact{"1.1.0", builds.url("/new-launcher"),
                                                testing::sha256sum(work_ / "new-launcher")})}});
  const std::filesystem::path bin = file_system_->path() / "bin";
  const std::string old_build = testing::read_text(setup_.launcher);

  enum class Cut { kDuringTheLastRename, kRightAfterExit, kSecondsAfterExit };
  const std::pair<Cut, const char*> cuts[] = {
      {Cut::kDuringTheLastRename, "while the new build's rename waits"},
      {Cut::kRightAfterExit, "right after the launcher ended"},
      {Cut::kSecondsAfterExit, "seven seconds after the launcher ended"},
  };
  for (const auto& [cut, description] : cuts) {
    SCOPED_TRACE(description);
    std::filesystem::remove_all(bin);
    std::filesystem::path launcher = testing::install_launcher_copy(bin);
    write_text(bin / "launcher.json", "{\"auto_update\": true, \"manifest_url\": \"" +
                                          manifests.url("/latest.json") + "\"}");
    ::sync();
    if (cut == Cut::kDuringTheLastRename) {
      cut_power_while_the_launcher_swap_waits(*file_system_, launcher, game());
    } else {
      ProgramRun run = run_program(launcher, {"--game-dir", game().string(), "--update-only"});
      ASSERT_EQ(run.exit_code, 0) << run.err;
      if (cut == Cut::kSecondsAfterExit) std::this_thread::sleep_for(7s);
      file_system_->cut_power();
    }
    file_system_->mount_again();

    ASSERT_TRUE(std::filesystem::exists(launcher)) << "no launcher under its name";
    std::string installed = testing::read_text(launcher);
    EXPECT_TRUE(installed == old_build || installed == new_build)
        << "the launcher is neither the old build nor the new one (" << installed.size()
        << " bytes)";
    ProgramRun next = run_program(launcher, {"--game-dir", game().string(), "--update-only"});
    EXPECT_EQ(next.exit_code, 0) << next.err;
    EXPECT_TRUE(testing::read_text(launcher) == new_build) << "the next run did not update it";
  }
}

INSTANTIATE_TEST_SUITE_P(FileSystems, PowerCut, ::testing::Values("ext4", "xfs"),
                         [](const auto& file_system) { return file_system.param; });

}  // namespace
}  // namespace vellomar
