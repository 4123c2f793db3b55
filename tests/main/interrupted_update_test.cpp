// A runtime update killed half-way, during the download and during the extraction, run as
// the real executable: the folder must still describe the previous release, hold no
// half-written file under any name the game reads, and the next run must finish the job.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>

#include "main/update_scenario.h"
#include "platform/zip_reader.h"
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
using testing::read_text;
using testing::release_manifest;
using testing::runtime_state_text;
using testing::ServedRoutes;
using testing::sha256sum;
using testing::TempDir;
using testing::TestServer;
using testing::write_text;

using Files = std::map<std::string, std::string>;

// Far more entries than progress lines fit into the launcher's unread standard error (see
// BackgroundProgram), so an extraction the test stops reading cannot finish on its own.
constexpr int kDataFiles = 400;

// The game files of a release: the executable and many data files.
Files release_files(int release) {
  return testing::release_files(release, kDataFiles);
}

// The names of the archive's entries in its own order.
std::vector<std::string> archive_order(const std::filesystem::path& archive_path) {
  Result<platform::ZipArchiveFile> file = platform::open_zip_file(archive_path);
  if (!file) throw std::runtime_error(file.error());
  Result<platform::ZipArchive> archive = platform::read_zip_directory(std::move(*file));
  if (!archive) throw std::runtime_error(archive.error());
  std::vector<std::string> names;
  for (uint64_t index = 0; index < archive->entry_count(); ++index)
    names.push_back(archive->entry_name(index).value_or(""));
  return names;
}

class InterruptedUpdate : public ::testing::Test {
 protected:
  InterruptedUpdate() {
    // Release 2 packed by the zip command.
    testing::zip_release(release_files(2), work_ / "tree", work_ / "release2.zip");
    archive_size_ = std::filesystem::file_size(work_ / "release2.zip");
    digest_ = sha256sum(work_ / "release2.zip");
    archive_server_ = std::make_unique<TestServer>(
        ServedRoutes{{.path = "/release2.zip", .body_file = work_ / "release2.zip"},
                     {.path = "/stalls.zip",
                      .body_file = work_ / "release2.zip",
                      .stall_after = static_cast<size_t>(archive_size_ / 2)}});
    manifest_server_ = std::make_unique<TestServer>(ServedRoutes{
        {.path = "/latest.json",
         .body = release_manifest({"2.0.0", archive_server_->url("/release2.zip"), digest_})},
        {.path = "/stalls.json",
         .body = release_manifest({"2.0.0", archive_server_->url("/stalls.zip"), digest_})}});

    // Release 1 installed and recorded.
    for (const auto& [name, contents] : release_files(1))
      write_text(setup_.game / name, contents);
    write_text(setup_.game / ".vellomar-runtime.json", previous_state_);
  }

  Files game_files() const {
    Files files;
    for (auto& [name, contents] : files_under(setup_.game))
      files[name] = contents;
    return files;
  }

  // Release 2 complete and recorded, nothing else left over but the update's lock file.
  void expect_release_two_installed() const {
    Files files = game_files();
    std::string state = files[".vellomar-runtime.json"];
    EXPECT_NE(state.find("\"version\": \"2.0.0\""), std::string::npos) << state;
    EXPECT_NE(state.find("\"sha256\": \"" + digest_ + "\""), std::string::npos) << state;
    files.erase(".vellomar-runtime.json");
    EXPECT_EQ(files.erase(".vellomar-runtime-update.lock"), 1u) << "the lock file is gone";
    EXPECT_TRUE(files == release_files(2)) << "files differ from release 2";
  }

  // Runs --update-only to its end with the complete archive on offer.
  void run_update_to_the_end() const {
    setup_.use_manifest(manifest_server_->url("/latest.json"));
    ProgramRun run = setup_.run({"--update-only"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::vector<std::string> lines = testing::lines_of(run.err);
    ASSERT_GE(lines.size(), 2u) << run.err;
    EXPECT_EQ(lines[1], "[vellomar] Updating game runtime 1.0.0 -> 2.0.0...");
  }

  BackgroundProgram start_update(const std::string& manifest_path) const {
    setup_.use_manifest(manifest_server_->url(manifest_path));
    return BackgroundProgram(setup_.launcher,
                             {"--game-dir", setup_.game.string(), "--update-only"});
  }

  TempDir work_;
  uint64_t archive_size_ = 0;
  std::string digest_;
  std::unique_ptr<TestServer> archive_server_;
  std::unique_ptr<TestServer> manifest_server_;
  LauncherSetup setup_{"http://127.0.0.1:1/unused.json"};
  const std::string previous_state_ = runtime_state_text("1.0.0", "aa");
};

TEST_F(InterruptedUpdate, KilledDuringTheDownloadTheGameFolderIsUntouched) {
  {
    // The server goes silent half-way through the archive; kill once a piece is on disk.
    BackgroundProgram update = start_update("/stalls.json");
    std::optional<std::string> chunk = update.wait_for_line(
        [](std::string_view line) {
          return line.find("Downloading runtime v2.0.0 (") != std::string_view::npos;
        },
        30s);
    ASSERT_TRUE(chunk) << "no download progress";
    EXPECT_EQ(update.kill_and_wait(), testing::kKilledStatus);
  }

  Files files = game_files();
  EXPECT_EQ(files[".vellomar-runtime.json"], previous_state_);
  // What arrived is in the download's temporary file only; no archive under its own name.
  std::string partial = files[".vellomar-runtime-update.download.tmp"];
  EXPECT_GT(partial.size(), 0u);
  EXPECT_LE(partial.size(), archive_size_ / 2);
  EXPECT_TRUE(partial == read_text(work_ / "release2.zip").substr(0, partial.size()));
  files.erase(".vellomar-runtime.json");
  files.erase(".vellomar-runtime-update.download.tmp");
  EXPECT_EQ(files.erase(".vellomar-runtime-update.lock"), 1u);
  EXPECT_TRUE(files == release_files(1)) << "a game file changed";

  run_update_to_the_end();
  expect_release_two_installed();
}

TEST_F(InterruptedUpdate, KilledDuringTheExtractionNoGameFileIsHalfWritten) {
  {
    // Kill once the first entry has been extracted. The launcher blocks on its unread
    // standard error long before the last entry.
    BackgroundProgram update = start_update("/latest.json");
    std::optional<std::string> extracting = update.wait_for_line(
        [](std::string_view line) {
          return line.ends_with("% Extracting runtime files...") &&
                 !line.starts_with("[vellomar]  78%");
        },
        30s);
    ASSERT_TRUE(extracting) << "no extraction progress";
    EXPECT_EQ(update.kill_and_wait(), testing::kKilledStatus);
  }

  Files files = game_files();
  EXPECT_EQ(files[".vellomar-runtime.json"], previous_state_);
  EXPECT_TRUE(files[".vellomar-runtime-update.zip"] == read_text(work_ / "release2.zip"));
  files.erase(".vellomar-runtime.json");
  files.erase(".vellomar-runtime-update.zip");
  EXPECT_EQ(files.erase(".vellomar-runtime-update.lock"), 1u);

  // Every game file is there and whole: the previous release's or the new one's. Entries are
  // decoded several at a time, so several may have a staging file, each holding a beginning
  // of the new contents, but they replace their targets strictly in archive order: the new
  // files are the archive's first ones, and staging files sit only beside files not yet new.
  const Files old_release = release_files(1);
  const Files new_release = release_files(2);
  int old_count = 0;
  int new_count = 0;
  bool replaced_so_far = true;
  for (const std::string& name : archive_order(work_ / "release2.zip")) {
    if (!old_release.contains(name)) continue;  // a folder
    const std::string& old_contents = old_release.at(name);
    const std::string& new_contents = new_release.at(name);
    auto staging =
        files.find(std::filesystem::path(name).replace_extension("new.tmp").generic_string());
    bool staged = staging != files.end();
    if (staged) {
      EXPECT_TRUE(new_contents.starts_with(staging->second)) << staging->first;
      files.erase(staging);
    }
    auto installed = files.find(name);
    ASSERT_NE(installed, files.end()) << name << " is missing";
    if (installed->second == old_contents) {
      ++old_count;
      replaced_so_far = false;
    } else {
      EXPECT_TRUE(installed->second == new_contents) << name << " is half-written";
      EXPECT_TRUE(replaced_so_far) << name << " was replaced before an earlier entry";
      EXPECT_FALSE(staged) << name << " has a staging file beside its new contents";
      ++new_count;
    }
    files.erase(installed);
  }
  for (const auto& [name, contents] : files)
    ADD_FAILURE() << "unexpected file " << name;
  // The kill came in the middle: some files are new, some are not yet.
  EXPECT_GT(new_count, 0);
  EXPECT_GT(old_count, 0);

  run_update_to_the_end();
  expect_release_two_installed();
}

}  // namespace
}  // namespace vellomar
