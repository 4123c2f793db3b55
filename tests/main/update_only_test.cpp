// --update-only, run as the real executable against local servers: the lines it writes, what
// it installs, and what a failure leaves.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <regex>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "main/update_scenario.h"
#include "platform/files.h"
#include "platform/utf8_path.h"
#include "support/test_server.h"
#include "support/test_support.h"
#include "support/zip_fixtures.h"

#if defined(_WIN32)
#include "support/held_files.h"
#else
#include "support/unprivileged.h"
#endif

namespace vellomar {
namespace {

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
using testing::TestServer;
using testing::write_text;
using testing::zip_fixtures_dir;

using Files = std::vector<std::pair<std::string, std::string>>;

std::string one_decimal(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", value);
  return text;
}

TEST(UpdateOnly, InstallsARuntimeArchiveMadeByZipIntoAFreshGameFolder) {
  const std::filesystem::path archive = zip_fixtures_dir() / "runtime_zip.zip";
  const std::string digest = sha256sum(archive);
  TestServer server(ServedRoutes{{.path = "/runtime.zip", .body_file = archive}});
  TestServer manifests(ServedRoutes{
      {.path = "/latest.json",
       .body = release_manifest({"2.0.0", server.url("/runtime.zip"), digest},
                                ServedArtifact{"1.0.0", server.url("/launcher"), ""})}});
  LauncherSetup setup(manifests.url("/latest.json"));
  write_text(setup.game / "config.ini", "player's settings");
  write_text(setup.game / "Mods" / "a.txt", "player's mod");
  write_text(setup.game / "memcard" / "Profile.sav", "player's save");

  ProgramRun run = setup.run({"--update-only"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "");

  // The archive's files, except the player's data and its own copy of the state file, and
  // the state file; the player's own files as they were; the update's lock file.
  Files expected = {{".vellomar-runtime-update.lock", ""},
                    {".vellomar-runtime.json", read_text(setup.game / ".vellomar-runtime.json")},
                    {"config.ini", "player's settings"},
                    {"Mods/a.txt", "player's mod"},
                    {"memcard/Profile.sav", "player's save"}};
  for (auto& [name, contents] : files_under(zip_fixtures_dir() / "runtime_src")) {
    std::string first = name.substr(0, name.find('/'));
    if (first == "Mods" || first == "memcard" || first == "CONFIG.INI" ||
        first == "launcher.json" || first == ".vellomar-runtime.json") {
      continue;
    }
    expected.emplace_back(name, contents);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(files_under(setup.game), expected);
  EXPECT_TRUE(std::filesystem::is_directory(setup.game / "empty_dir"));

  std::string state = read_text(setup.game / ".vellomar-runtime.json");
  EXPECT_TRUE(std::regex_match(
      state, std::regex("\\{\n  \"version\": \"2\\.0\\.0\",\n  \"sha256\": \"" + digest +
                        "\",\n  \"installed_at\": \"[-0-9T:.]+\\+00:00\"\n\\}")))
      << state;

  std::vector<std::string> lines = lines_of(run.err);
  ASSERT_GE(lines.size(), 16u) << run.err;
  EXPECT_EQ(lines[0], "[vellomar] Checking " + manifests.url("/latest.json") + " for updates...");
  EXPECT_EQ(lines[1], "[vellomar] Updating game runtime none -> 2.0.0...");
  EXPECT_EQ(lines[2], "[vellomar]   5% Downloading runtime v2.0.0...");
  // One line per chunk, then the start of the extraction and one line per extracted entry
  // (16 entries, six of them the player's and one the state file, skipped).
  const std::string total =
      one_decimal(static_cast<double>(std::filesystem::file_size(archive)) / 1048576.0);
  const std::regex chunk_line("\\[vellomar\\] ( [ 1-7][0-9])% Downloading runtime v2\\.0\\.0 \\(" +
                              std::string("[0-9]+\\.[0-9] MB / ") + total + " MB\\)\\.\\.\\.");
  size_t extraction = lines.size() - 11;
  for (size_t i = 3; i < extraction; ++i)
    EXPECT_TRUE(std::regex_match(lines[i], chunk_line)) << lines[i];
  EXPECT_EQ(lines[extraction - 1],
            "[vellomar]  75% Downloading runtime v2.0.0 (" + total + " MB / " + total + " MB)...");
  // Entries 9 to 15 send no line but count: the percentages jump from 88 to 98.
  std::vector<std::string> tail;
  for (const char* percent : {"78", "79", "80", "82", "83", "84", "85", "87", "88", "98"})
    tail.push_back(std::string("[vellomar]  ") + percent + "% Extracting runtime files...");
  tail.push_back("[vellomar] 100% Runtime v2.0.0 installed!");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<long>(extraction), lines.end()),
            tail);
}

TEST(UpdateOnly, NamesTheInstalledRuntimeWhenItUpdatesIt) {
  const std::filesystem::path archive = zip_fixtures_dir() / "skip_order.zip";
  TestServer server(ServedRoutes{{.path = "/runtime.zip", .body_file = archive}});
  TestServer manifests(ServedRoutes{
      {.path = "/latest.json",
       .body = release_manifest({"2.0.0", server.url("/runtime.zip"), sha256sum(archive)})}});
  struct Case {
    bool executable;
    std::optional<std::string> state_version;
    std::string named;
  };
  const Case cases[] = {
      {false, std::nullopt, "none"},
      {true, std::nullopt, "0.0.0"},
      {true, "1.5.0", "1.5.0"},
      {false, "1.5.0", "1.5.0"},
  };
  for (const Case& c : cases) {
    LauncherSetup setup(manifests.url("/latest.json"));
    if (c.executable) write_text(setup.game / "Burnout_PC.exe", "MZ");
    if (c.state_version)
      write_text(setup.game / ".vellomar-runtime.json", runtime_state_text(*c.state_version, "aa"));
    ProgramRun run = setup.run({"--update-only"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::vector<std::string> lines = lines_of(run.err);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[1], "[vellomar] Updating game runtime " + c.named + " -> 2.0.0...");
    EXPECT_EQ(lines.back(), "[vellomar] 100% Runtime v2.0.0 installed!");
    EXPECT_EQ(read_text(setup.game / "x.txt"), "content of x.txt");
  }
}

TEST(UpdateOnly, UpToDateWritesExactlyTwoLinesNamingTheManifestsRuntime) {
  // The folder holds a newer runtime than the manifest, with the same digest: nothing to do,
  // and the line names the manifest's version, not the installed one.
  TestServer server(
      ServedRoutes{{.path = "/latest.json",
                    .body = release_manifest({"2.0.0", "https://x/r.zip", "ABCDEF"},
                                             ServedArtifact{"1.0.0", "https://x/l", ""})}});
  LauncherSetup setup(server.url("/latest.json"));
  write_text(setup.game / "Burnout_PC.exe", "MZ");
  write_text(setup.game / ".vellomar-runtime.json", runtime_state_text("2.1.0", "abcdef"));
  Files before = files_under(setup.game);

  ProgramRun run = setup.run({"--update-only"});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "[vellomar] Checking " + server.url("/latest.json") +
                         " for updates...\n"
                         "[vellomar] Up to date (launcher v1.0.0, runtime v2.0.0).\n");
  EXPECT_EQ(files_under(setup.game), before);
}

TEST(UpdateOnly, TheStatusReportWinsAndAppliesNothing) {
  const std::filesystem::path archive = zip_fixtures_dir() / "skip_order.zip";
  TestServer server(ServedRoutes{{.path = "/runtime.zip", .body_file = archive}});
  TestServer manifests(ServedRoutes{
      {.path = "/latest.json",
       .body = release_manifest({"2.0.0", server.url("/runtime.zip"), sha256sum(archive)})}});
  LauncherSetup setup(manifests.url("/latest.json"));
  ProgramRun run = setup.run({"--check-update", "--update-only"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("\"runtime_update_available\": true"), std::string::npos) << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(std::filesystem::is_empty(setup.game));
}

TEST(UpdateOnly, AFailureEndsWithOneUpdateFailedLineAndKeepsThePreviousRuntime) {
  const std::filesystem::path archive = zip_fixtures_dir() / "runtime_zip.zip";
  const std::string digest = sha256sum(archive);
  const std::string wrong(64, 'f');
  TestServer files(ServedRoutes{{.path = "/runtime.zip", .body_file = archive}});
  const std::string runtime_url = files.url("/runtime.zip");
  const std::string missing_url = files.url("/gone.zip");
  TestServer server(ServedRoutes{
      {.path = "/mismatch.json", .body = release_manifest({"2.0.0", runtime_url, wrong})},
      {.path = "/archive-gone.json", .body = release_manifest({"2.0.0", missing_url, digest})},
      {.path = "/not-json", .body = "<html>maintenance</html>"}});
  struct Case {
    std::string manifest_url;
    std::string last_line_start;
    bool updating;  // the check succeeded and the runtime update began
  };
  const Case cases[] = {
      {server.url("/latest.json"),
       "[vellomar] Update failed: Failed to reach update server: " + server.url("/latest.json") +
           ": status code 404",
       false},
      {"http://127.0.0.1:1/latest.json",
       "[vellomar] Update failed: Failed to reach update server: Connection Failed: ", false},
      {server.url("/not-json"),
       "[vellomar] Update failed: Invalid update manifest JSON: Failed to read JSON: ", false},
      {server.url("/mismatch.json"),
       "[vellomar] Update failed: SHA-256 mismatch! expected " + wrong + ", got " + digest, true},
      {server.url("/archive-gone.json"),
       "[vellomar] Update failed: Download failed (" + missing_url + "): " + missing_url +
           ": status code 404",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest_url);
    LauncherSetup setup(c.manifest_url);
    write_text(setup.game / "Burnout_PC.exe", "previous release");
    write_text(setup.game / ".vellomar-runtime.json", runtime_state_text("1.0.0", "aa"));
    Files before = files_under(setup.game);

    ProgramRun run = setup.run({"--update-only"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(run.out, "");
    std::vector<std::string> lines = lines_of(run.err);
    ASSERT_GE(lines.size(), 2u) << run.err;
    EXPECT_EQ(lines.front(), "[vellomar] Checking " + c.manifest_url + " for updates...");
    EXPECT_EQ(lines.back().rfind(c.last_line_start, 0), 0u) << lines.back();
    if (c.updating) {
      EXPECT_EQ(lines[1], "[vellomar] Updating game runtime 1.0.0 -> 2.0.0...");
      // The update's lock file stays.
      before.insert(before.begin(), {".vellomar-runtime-update.lock", ""});
    } else {
      EXPECT_EQ(lines.size(), 2u) << run.err;
    }
    EXPECT_EQ(files_under(setup.game), before);
  }
}

// A failing file operation of an update ends the line with the file it was on, after the
// system's text (for a rename or a whole-file write, the name being written): a game folder's
// bin that the updating user may not write in (read-only, or another user's), a read-only
// record, a folder at the record's name, and on Windows a record another program holds open.
// A record that was there keeps its contents.
TEST(UpdateOnly, AFailingFileOperationNamesItsFile) {
  testing::ServedRelease release(zip_fixtures_dir() / "runtime_zip.zip");
  const std::string previous = runtime_state_text("1.0.0", "aa");
  std::vector<std::shared_ptr<void>> held;
  using Game = const std::filesystem::path&;
  struct Case {
    const char* what;
    // Sets the game folder up and gives the file the failure names, or nothing when this
    // machine cannot produce the fault.
    std::function<std::optional<std::filesystem::path>(Game game)> arrange;
    std::string error;          // the system's text
    bool unprivileged = false;  // run as the nobody user, to whom permissions apply
  };
  std::vector<Case> cases = {
      {"the record is read-only",
       [](Game game) -> std::optional<std::filesystem::path> {
         EXPECT_TRUE(platform::set_read_only(game / ".vellomar-runtime.json", true));
         return game / ".vellomar-runtime.json";
       },
       testing::access_denied_text()},
      {"a folder stands at the record's name",
       [](Game game) -> std::optional<std::filesystem::path> {
         std::filesystem::remove(game / ".vellomar-runtime.json");
         std::filesystem::create_directory(game / ".vellomar-runtime.json");
         return game / ".vellomar-runtime.json";
       },
       testing::is_a_directory_text()},
  };
#if defined(_WIN32)
  cases.push_back({"another program holds the record open",
                   [&](Game game) -> std::optional<std::filesystem::path> {
                     held.push_back(
                         std::make_shared<testing::FileHeldOpen>(game / ".vellomar-runtime.json"));
                     return game / ".vellomar-runtime.json";
                   },
                   testing::access_denied_text()});
#else
  // The first file of the archive in bin is bin/game.dll, written first as bin/game.new.tmp.
  const uid_t nobody = 65534;
  const bool root = ::geteuid() == 0;
  cases.push_back({"the game's bin is read-only",
                   [&](Game game) -> std::optional<std::filesystem::path> {
                     std::filesystem::create_directory(game / "bin");
                     if (root) {
                       EXPECT_EQ(::chown((game / "bin").c_str(), nobody, nobody), 0);
                     }
                     std::filesystem::permissions(game / "bin", std::filesystem::perms(0555));
                     return game / "bin" / "game.new.tmp";
                   },
                   "Permission denied (os error 13)", true});
  cases.push_back({"the game's bin is another user's",
                   [&](Game game) -> std::optional<std::filesystem::path> {
                     if (!root) return std::nullopt;  // only root can make one
                     std::filesystem::create_directory(game / "bin");
                     return game / "bin" / "game.new.tmp";
                   },
                   "Permission denied (os error 13)", true});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LauncherSetup setup(release.manifest_url());
    write_text(setup.game / ".vellomar-runtime.json", previous);
#if !defined(_WIN32)
    if (c.unprivileged && root) {
      // The game folder and its record are the nobody user's, who can reach the launcher.
      std::filesystem::permissions(setup.dir.path(), std::filesystem::perms(0755));
      for (const std::filesystem::path& path : {setup.game, setup.game / ".vellomar-runtime.json"})
        ASSERT_EQ(::chown(path.c_str(), nobody, nobody), 0);
    }
#endif
    std::optional<std::filesystem::path> named = c.arrange(setup.game);
    if (!named) continue;

    auto update = [&] {
      ProgramRun run = setup.run({"--update-only"});
      std::vector<std::string> lines = lines_of(run.err);
      return std::to_string(run.exit_code) + " " + (lines.empty() ? run.err : lines.back());
    };
#if defined(_WIN32)
    std::string outcome = update();
#else
    std::string outcome = c.unprivileged ? testing::run_without_privileges(update) : update();
#endif
    held.clear();
    EXPECT_EQ(outcome, "1 [vellomar] Update failed: " + c.error + ": " +
                           platform::path_display_text(*named));
    if (std::filesystem::is_regular_file(setup.game / ".vellomar-runtime.json")) {
      EXPECT_EQ(read_text(setup.game / ".vellomar-runtime.json"), previous);
    }
  }
}

// The game folder on a file system too small for the runtime: the failed download gives back
// all the space it took, so the game, started next, can still write its saves.
TEST(UpdateOnly, ADownloadThatFillsTheDiskGivesItsSpaceBack) {
#if defined(_WIN32)
  GTEST_SKIP() << "a small file system of its own needs a Linux mount";
#else
  testing::TempDir served;
  write_text(served / "runtime.zip", testing::random_bytes(12, 12 * 1024 * 1024));
  TestServer files(ServedRoutes{{.path = "/runtime.zip", .body_file = served / "runtime.zip"}});
  TestServer server(ServedRoutes{{.path = "/latest.json",
                                  .body = release_manifest({"2.0.0", files.url("/runtime.zip"),
                                                            sha256sum(served / "runtime.zip")})}});
  LauncherSetup setup(server.url("/latest.json"));

  // 8 MiB of memory as the game folder, taken down again whatever the checks find.
  ProgramRun mounted = testing::run_program(
      "/usr/bin/mount", {"-t", "tmpfs", "-o", "size=8m", "tmpfs", setup.game.string()});
  if (mounted.exit_code != 0)
    GTEST_SKIP() << "cannot mount a small file system here: " << mounted.err;
  struct Unmount {
    std::filesystem::path at;
    ~Unmount() { testing::run_program("/usr/bin/umount", {at.string()}); }
  } unmount{setup.game};
  write_text(setup.game / "Burnout_PC.exe", "previous release");
  const uintmax_t free_before = std::filesystem::space(setup.game).available;

  ProgramRun run = setup.run({"--update-only"});
  EXPECT_EQ(run.exit_code, 1);
  std::vector<std::string> lines = lines_of(run.err);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(),
            "[vellomar] Update failed: Write error: No space left on device (os error 28): " +
                (setup.game / ".vellomar-runtime-update.download.tmp").string());
  EXPECT_EQ(std::filesystem::space(setup.game).available, free_before);
  // The update's lock file is empty: it takes no space.
  EXPECT_EQ(testing::names_in(setup.game),
            (std::vector<std::string>{".vellomar-runtime-update.lock", "Burnout_PC.exe"}));
#endif
}

}  // namespace
}  // namespace vellomar
