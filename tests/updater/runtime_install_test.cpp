// The runtime installation from a local server into test game folders: what the sink hears,
// what lands on disk, and what a failure leaves behind.

#include "updater/runtime_install.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/target_platform.h"
#include "platform/temporary_names.h"
#include "platform/update_lock.h"
#include "platform/utf8_path.h"
#include "support/durable_step_log.h"
#include "support/name_swap.h"
#include "support/test_server.h"
#include "support/test_support.h"
#include "support/zip_fixtures.h"
#include "updater/runtime_state.h"

namespace vellomar {
namespace {

using testing::read_text;
using testing::ServedRoutes;
using testing::sha256sum;
using testing::TempDir;
using testing::TestServer;
using testing::upper;
using testing::write_text;
using testing::zip_fixtures_dir;

const std::string kDownloading = "Downloading runtime v2.0.0...";
const std::string kExtracting = "Extracting runtime files...";
const std::string kInstalled = "Runtime v2.0.0 installed!";
const std::string kPreviousState =
    "{\n  \"version\": \"1.0.0\",\n  \"sha256\": \"aa\",\n  \"installed_at\": "
    "\"2025-01-01T00:00:00+00:00\"\n}";

struct RecordingSink : ProgressSink {
  std::vector<std::pair<std::string, float>> reports;
  void report(std::string_view text, float fraction) override {
    reports.emplace_back(std::string(text), fraction);
  }
};

ArtifactInfo runtime_artifact(std::string url, std::string sha256) {
  ArtifactInfo artifact;
  artifact.version = "2.0.0";
  artifact.url = std::move(url);
  artifact.sha256 = std::move(sha256);
  return artifact;
}

// Serves the ZIP fixtures by name: /<fixture> with a length, /chunked/<fixture> without.
class InstallRuntimeUpdate : public ::testing::Test {
 protected:
  static TestServer& server() {
    static TestServer served([] {
      ServedRoutes routes;
      for (const char* fixture : {"runtime_zip.zip", "empty.zip", "bad_crc_stored.zip",
                                  "record_then_bad_crc.zip", "truncated.zip"}) {
        std::filesystem::path file = zip_fixtures_dir() / fixture;
        routes.push_back({.path = std::string("/") + fixture, .body_file = file});
        routes.push_back({.path = std::string("/chunked/") + fixture,
                          .body_file = file,
                          .framing = "chunked",
                          .chunk_size = 20'000});
      }
      return routes;
    }());
    return served;
  }
};

TEST_F(InstallRuntimeUpdate, InstallsTheArchiveThenRecordsTheReleaseAsTheManifestGaveIt) {
  const std::filesystem::path archive = zip_fixtures_dir() / "runtime_zip.zip";
  const std::string digest = sha256sum(archive);
  const uint64_t size = std::filesystem::file_size(archive);
  struct Case {
    std::string path;
    std::string sha256;  // as the manifest gives it; recorded unchanged
  };
  const Case cases[] = {
      {"/runtime_zip.zip", digest},
      {"/runtime_zip.zip", upper(digest)},
      {"/chunked/runtime_zip.zip", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.sha256);
    TempDir root;
    // The game folder does not exist yet.
    std::filesystem::path game = root / "games" / "Burnout Paradise";
    RecordingSink sink;
    std::string before = platform::current_rfc3339_time();
    Result<void> installed =
        install_runtime_update(runtime_artifact(server().url(c.path), c.sha256), game, sink);
    std::string after = platform::current_rfc3339_time();
    ASSERT_TRUE(installed) << installed.error();

    // The record, not the archive's own copy of it, which is skipped.
    std::string state_text = read_text(game / ".vellomar-runtime.json");
    Result<InstalledRuntimeState> state = InstalledRuntimeState::deserialize(state_text);
    ASSERT_TRUE(state) << state_text;
    EXPECT_EQ(state_text, "{\n  \"version\": \"2.0.0\",\n  \"sha256\": \"" + c.sha256 +
                              "\",\n  \"installed_at\": \"" + state->installed_at + "\"\n}");
    EXPECT_TRUE(std::regex_match(
        state->installed_at,
        std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{3}|\.\d{6}|\.\d{9})?\+00:00)")))
        << state->installed_at;
    EXPECT_LE(before.substr(0, 19), state->installed_at.substr(0, 19));
    EXPECT_GE(after.substr(0, 19), state->installed_at.substr(0, 19));

    EXPECT_EQ(read_text(game / "bin" / "game.dll"),
              read_text(zip_fixtures_dir() / "runtime_src" / "bin" / "game.dll"));
    EXPECT_FALSE(std::filesystem::exists(game / "Mods"));
    EXPECT_FALSE(std::filesystem::exists(game / ".vellomar-runtime-update.zip"));
    EXPECT_FALSE(std::filesystem::exists(game / ".vellomar-runtime-update.download.tmp"));

    // Start, one report per chunk, the extraction's reports, the end.
    const auto& reports = sink.reports;
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports.front(), std::make_pair(kDownloading, 0.05f));
    size_t extraction = 1;
    float last_download = 0;
    while (extraction < reports.size() && reports[extraction].first != kExtracting) {
      EXPECT_EQ(reports[extraction].first.rfind("Downloading runtime v2.0.0 (", 0), 0u);
      if (c.path.starts_with("/chunked/")) {
        EXPECT_EQ(reports[extraction].second, 0.35f);
        EXPECT_EQ(reports[extraction].first.find(" / "), std::string::npos);
      } else {
        EXPECT_GE(reports[extraction].second, last_download);
      }
      last_download = reports[extraction].second;
      ++extraction;
    }
    ASSERT_GT(extraction, 1u) << "no chunk was reported";
    if (!c.path.starts_with("/chunked/")) {
      char mebibytes[32];
      std::snprintf(mebibytes, sizeof mebibytes, "%.1f", static_cast<double>(size) / 1048576.0);
      EXPECT_EQ(reports[extraction - 1],
                std::make_pair("Downloading runtime v2.0.0 (" + std::string(mebibytes) + " MB / " +
                                   mebibytes + " MB)...",
                               0.75f));
    }
    // 16 entries, six of them player data and one the record, skipped.
    ASSERT_EQ(reports.size(), extraction + 1 + 9 + 1);
    EXPECT_EQ(reports[extraction], std::make_pair(kExtracting, 0.78f));
    EXPECT_FLOAT_EQ(reports[extraction + 9].second, 0.98f);
    EXPECT_EQ(reports.back(), std::make_pair(kInstalled, 1.0f));
  }
}

// What a power cut relies on: each installed file on disk before its rename, every rename on
// disk before the record is written, and the record itself written through a flushed file, a
// rename and a flushed folder, last of all.
TEST_F(InstallRuntimeUpdate, FlushesEachFileBeforeItsRenameAndEverythingBeforeTheRecord) {
  using platform::DurableStep;
  TempDir game;
  write_text(game / ".vellomar-runtime.json", kPreviousState);
  RecordingSink sink;
  testing::DurableStepLog log;
  Result<void> installed = install_runtime_update(
      runtime_artifact(server().url("/runtime_zip.zip"), ""), game.path(), sink);
  ASSERT_TRUE(installed) << installed.error();
  std::vector<platform::DurableStepNote> notes = log.notes();

  const std::filesystem::path record = game / ".vellomar-runtime.json";
  auto is_step = [&](size_t i, DurableStep step) {
    return i < notes.size() && notes[i].step == step;
  };
  // The record's three steps end the list.
  ASSERT_GE(notes.size(), 4u);
  const size_t record_start = notes.size() - 3;
  EXPECT_TRUE(is_step(record_start, DurableStep::kFileFlushed));
  EXPECT_TRUE(is_step(record_start + 1, DurableStep::kRenamed));
  EXPECT_EQ(notes[record_start + 1].path, notes[record_start].path);
  EXPECT_EQ(notes[record_start + 1].renamed_to, record);
  EXPECT_TRUE(is_step(record_start + 2, DurableStep::kFolderFlushed));
  EXPECT_EQ(notes[record_start + 2].path, game.path());
  // Right before them, the whole file system, once.
  ASSERT_TRUE(is_step(record_start - 1, DurableStep::kFileSystemFlushed));
  EXPECT_EQ(notes[record_start - 1].path, game.path());

  // Before that, the extraction: every rename of a game file follows the flush of its staging
  // file. The download's own rename (of the archive, which no record vouches for) aside.
  int game_files = 0;
  for (size_t i = 0; i + 1 < record_start; ++i) {
    EXPECT_NE(notes[i].step, DurableStep::kFileSystemFlushed);
    if (notes[i].step != DurableStep::kRenamed) continue;
    if (notes[i].renamed_to == game / ".vellomar-runtime-update.zip") continue;
    ++game_files;
    bool flushed_before = false;
    for (size_t j = 0; j < i; ++j)
      flushed_before |=
          notes[j].step == DurableStep::kFileFlushed && notes[j].path == notes[i].path;
    EXPECT_TRUE(flushed_before) << notes[i].renamed_to
                                << " was renamed before its bytes were flushed";
  }
  int archive_files = 0;
  for (const auto& item : std::filesystem::recursive_directory_iterator(game.path())) {
    archive_files += item.is_regular_file() && item.path() != record &&
                     item.path() != game / ".vellomar-runtime-update.lock";
  }
  EXPECT_EQ(game_files, archive_files);
  EXPECT_GT(game_files, 0);
}

TEST_F(InstallRuntimeUpdate, AnEmptyArchiveStillInstallsAndRecordsTheRelease) {
  TempDir game;
  RecordingSink sink;
  Result<void> installed =
      install_runtime_update(runtime_artifact(server().url("/empty.zip"), ""), game.path(), sink);
  ASSERT_TRUE(installed) << installed.error();
  // The update's lock file stays.
  EXPECT_EQ(testing::names_in(game.path()),
            (std::vector<std::string>{".vellomar-runtime-update.lock", ".vellomar-runtime.json"}));
  Result<InstalledRuntimeState> state =
      InstalledRuntimeState::deserialize(read_text(game / ".vellomar-runtime.json"));
  ASSERT_TRUE(state);
  EXPECT_EQ(state->sha256, "");

  ASSERT_GE(sink.reports.size(), 3u);
  EXPECT_EQ(sink.reports[sink.reports.size() - 2], std::make_pair(kExtracting, 0.78f));
  EXPECT_EQ(sink.reports.back(), std::make_pair(kInstalled, 1.0f));
}

TEST_F(InstallRuntimeUpdate, AFailureKeepsThePreviousStateFileAndStopsTheReports) {
  const std::string digest = sha256sum(zip_fixtures_dir() / "runtime_zip.zip");
  const std::string wrong(64, '0');
  struct Case {
    std::string path;
    std::string sha256;
    std::string error_start;
    bool archive_kept;
  };
  const Case cases[] = {
      {"/missing.zip", "",
       "Download failed (" + server().url("/missing.zip") + "): " + server().url("/missing.zip") +
           ": status code 404",
       false},
      {"/runtime_zip.zip", wrong, "SHA-256 mismatch! expected " + wrong + ", got " + digest, false},
      {"/bad_crc_stored.zip", "", "Invalid checksum", true},
      // The archive's own record of this release, then an entry that fails.
      {"/record_then_bad_crc.zip", "", "Invalid checksum", true},
      {"/truncated.zip", "", "Invalid zip: invalid Zip archive: Could not find EOCD", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    TempDir game;
    write_text(game / ".vellomar-runtime.json", kPreviousState);
    RecordingSink sink;
    Result<void> installed =
        install_runtime_update(runtime_artifact(server().url(c.path), c.sha256), game.path(), sink);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().rfind(c.error_start, 0), 0u) << installed.error();
    EXPECT_EQ(installed.error().size(), c.error_start.size()) << installed.error();
    EXPECT_EQ(read_text(game / ".vellomar-runtime.json"), kPreviousState);
    EXPECT_EQ(std::filesystem::exists(game / ".vellomar-runtime-update.zip"), c.archive_kept);
    ASSERT_FALSE(sink.reports.empty());
    EXPECT_EQ(sink.reports.front(), std::make_pair(kDownloading, 0.05f));
    EXPECT_NE(sink.reports.back().first, kInstalled);
  }

  // The record cannot be written: the files are in place, the run still fails.
  TempDir game;
  std::filesystem::create_directory(game / ".vellomar-runtime.json");
  RecordingSink sink;
  Result<void> unrecorded =
      install_runtime_update(runtime_artifact(server().url("/empty.zip"), ""), game.path(), sink);
  ASSERT_FALSE(unrecorded);
  EXPECT_EQ(unrecorded.error(), testing::is_a_directory_text() + ": " +
                                    platform::path_display_text(game / ".vellomar-runtime.json"));
  EXPECT_EQ(sink.reports.back(), std::make_pair(kExtracting, 0.78f));

  // The game folder cannot be made: nothing is reported at all.
  write_text(game / "plain-file", "not a folder");
  RecordingSink silent;
  Result<void> no_folder = install_runtime_update(runtime_artifact(server().url("/empty.zip"), ""),
                                                  game / "plain-file" / "game", silent);
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error(), testing::not_a_directory_text() + ": " +
                                   platform::path_display_text(game / "plain-file" / "game"));
  EXPECT_TRUE(silent.reports.empty());
}

// Another program puts a file at a name the installation wrote, right before it renames the
// file there or opens the archive there: a hard link to a file outside the game folder, or a
// file of its own (at the archive's name another valid archive). The installation fails
// naming the file; nothing is installed from that file nor recorded, and the file outside
// keeps its bytes and its mode. Windows (Wine at least) refuses to put another file at the
// name of a file that is open, as the download and the record's temporary file still are: there
// those swaps are refused and the installation goes on.
TEST_F(InstallRuntimeUpdate, AFileAnotherProgramPutAtANameItWroteIsNeverInstalled) {
  struct Name {
    const char* what;
    std::string name;  // in the game folder
    int moment;        // the how-manyth time the seam tells of it: each is written, then renamed
    std::string error_prefix;
    bool refused_on_windows;
  };
  const Name names[] = {
      {"download", ".vellomar-runtime-update.download.tmp", 2, "Rename failed: ", true},
      {"archive", ".vellomar-runtime-update.zip", 1, "", true},
      {"staging file", "bin/game.new.tmp", 2, "", false},
      {"record", "", 1, "", true},  // its temporary name is made up as it goes
  };
  struct Replacement {
    const char* what;
    bool hard_link;
  };
  for (const Name& n : names) {
    for (Replacement r : {Replacement{"hard link", true}, Replacement{"file", false}}) {
      SCOPED_TRACE(std::string(n.what) + ", " + r.what);
      TempDir root;
      const std::filesystem::path game = root / "game";
      std::filesystem::create_directories(game);
      write_text(game / ".vellomar-runtime.json", kPreviousState);
      const std::filesystem::path outside = root / "outside";
      std::filesystem::copy_file(zip_fixtures_dir() / "skip_order.zip", outside);
      std::filesystem::permissions(outside, std::filesystem::perms(0600));
      const std::string outside_bytes = read_text(outside);

      const std::filesystem::path record = game / ".vellomar-runtime.json";
      std::filesystem::path swapped;
      testing::NameSwap::Matcher at =
          n.name.empty() ? testing::NameSwap::Matcher([&](const std::filesystem::path& path) {
            return platform::is_temporary_name_for(path.filename(), record);
          })
                         : testing::nth_time_at(game / n.name, n.moment);
      testing::NameSwap swap(
          at,
          [&](const std::filesystem::path& beside) {
            // The name as the launcher gave it, whichever separators it holds.
            swapped = beside.native().substr(
                0, beside.native().size() - std::string_view(".swap").size());
            if (r.hard_link)
              std::filesystem::create_hard_link(outside, beside);
            else
              std::filesystem::copy_file(outside, beside);
          },
          1);
      RecordingSink sink;
      Result<void> installed = install_runtime_update(
          runtime_artifact(server().url("/runtime_zip.zip"), ""), game, sink);

      if (platform::kTargetPlatform == platform::TargetPlatform::Windows && n.refused_on_windows) {
        EXPECT_EQ(swap.refusals(), 1);
        ASSERT_TRUE(installed) << installed.error();
      } else {
        ASSERT_EQ(swap.swaps(), 1);
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error(), n.error_prefix + platform::path_display_text(swapped) +
                                         " was replaced meanwhile");
        // The archive's own copy of the record may be in place; the release is not recorded.
        EXPECT_EQ(read_text(record).find("2.0.0"), std::string::npos) << read_text(record);
      }
      // Nothing of the other file reached a game file's name: the archive it is holds x.txt.
      EXPECT_FALSE(std::filesystem::exists(game / "x.txt"));
      for (const auto& item : std::filesystem::recursive_directory_iterator(game)) {
        if (item.is_regular_file() && item.path() != swapped) {
          EXPECT_NE(read_text(item.path()), outside_bytes) << item.path();
        }
      }
      EXPECT_EQ(read_text(outside), outside_bytes);
#if !defined(_WIN32)
      EXPECT_EQ(std::filesystem::status(outside).permissions(), std::filesystem::perms(0600));
#endif
    }
  }
}

// One update of a folder at a time: another update's lock ends this one before anything is
// reported or fetched, and the folder stays as it was; so does a lock file that cannot be made.
TEST_F(InstallRuntimeUpdate, AnotherUpdatesLockEndsItAtOnceChangingNothing) {
  struct Case {
    const char* what;
    std::function<std::optional<platform::UpdateLock>(const std::filesystem::path& game)> arrange;
    std::function<std::string(const std::filesystem::path& game)> error;
  };
  const Case cases[] = {
      {"another update holds the lock",
       [](const std::filesystem::path& game) {
         Result<std::optional<platform::UpdateLock>> held =
             platform::UpdateLock::try_take(game / ".vellomar-runtime-update.lock");
         EXPECT_TRUE(held && held->has_value());
         return held ? std::move(*held) : std::nullopt;
       },
       [](const std::filesystem::path& game) {
         return "Another update of " + game.string() + " is running";
       }},
      {"a folder stands at the lock's name",
       [](const std::filesystem::path& game) {
         std::filesystem::create_directory(game / ".vellomar-runtime-update.lock");
         return std::optional<platform::UpdateLock>();
       },
       [](const std::filesystem::path& game) {
         return "Cannot create " + (game / ".vellomar-runtime-update.lock").string() + ": " +
                testing::is_a_directory_text();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir root;
    const std::filesystem::path game = root / "Burnout Paradise";
    write_text(game / ".vellomar-runtime.json", kPreviousState);
    write_text(game / ".vellomar-runtime-update.download.tmp", "another update's download");
    std::optional<platform::UpdateLock> other = c.arrange(game);
    const std::vector<std::string> names_before = testing::names_in(game);
    const size_t requests_before = server().requests().size();

    RecordingSink sink;
    Result<void> installed =
        install_runtime_update(runtime_artifact(server().url("/runtime_zip.zip"), ""), game, sink);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), c.error(game));
    EXPECT_TRUE(sink.reports.empty());
    EXPECT_EQ(server().requests().size(), requests_before);
    EXPECT_EQ(testing::names_in(game), names_before);
    EXPECT_EQ(read_text(game / ".vellomar-runtime.json"), kPreviousState);
    EXPECT_EQ(read_text(game / ".vellomar-runtime-update.download.tmp"),
              "another update's download");
  }
}

}  // namespace
}  // namespace vellomar
