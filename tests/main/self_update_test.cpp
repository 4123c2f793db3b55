// The launcher replacing itself, run as a copy of the real executable in a folder of the
// test's own. The "new build" it downloads is a small script that records the arguments it
// was started with.

#include <gtest/gtest.h>

#include <cstdint>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include "main/update_scenario.h"
#include "support/fake_game.h"
#include "support/test_server.h"
#include "support/test_support.h"
#include "support/unprivileged.h"

namespace vellomar {
namespace {

using testing::LauncherSetup;
using testing::lines_of;
using testing::names_in;
using testing::ProgramRun;
using testing::read_text;
using testing::release_manifest;
using testing::run_program;
using testing::ServedArtifact;
using testing::ServedRoutes;
using testing::sha256sum;
using testing::TempDir;
using testing::TestServer;
using testing::write_text;

using Args = std::vector<std::string>;

// Writes each argument followed by a NUL to $RECORD_TO. The long comment makes the download
// take several reads.
std::string new_build_script() {
#if defined(_WIN32)
  // A Windows program that records the same way (tests/helpers/record_arguments_windows.cpp).
  return read_text(VELLOMAR_RECORD_ARGUMENTS);
#endif
  return "#!/bin/sh\n"
         "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$RECORD_TO.part\"\n"
         "mv \"$RECORD_TO.part\" \"$RECORD_TO\"\n"
         "echo \"new launcher started\"\n"
         "exit 0\n# " +
         std::string(200'000, 'x') + "\n";
}

std::string nul_joined(const Args& args) {
  std::string joined;
  for (const std::string& arg : args)
    joined += arg + '\0';
  return joined;
}

// A build that passes for a program of this system by its first bytes, but that the system
// refuses to start: on Linux the header of a relocatable object, on Windows a DLL.
std::string unstartable_program() {
#if defined(_WIN32)
  std::string image = read_text(VELLOMAR_RECORD_ARGUMENTS);
  constexpr size_t kHeaderOffsetAt = 0x3c;
  constexpr size_t kCharacteristicsAt = 22;  // from the PE signature
  constexpr char kDll = 0x20;                // IMAGE_FILE_DLL, in the high byte
  uint32_t header = 0;
  for (size_t i = 4; i-- > 0;)
    header = header << 8 | static_cast<unsigned char>(image[kHeaderOffsetAt + i]);
  image[header + kCharacteristicsAt + 1] |= kDll;
  return image;
#else
  std::string object = read_text(testing::launcher_binary()).substr(0, 64);
  object[16] = 1;  // ET_REL, where the kernel starts only ET_EXEC and ET_DYN
  return object;
#endif
}

// A server with the new build at /new-launcher and manifests that offer it (and a runtime
// that the game folder lacks as well).
class SelfUpdate : public ::testing::Test {
 protected:
  SelfUpdate() {
    write_text(files_ / "new-launcher", new_build_script());
    digest_ = sha256sum(files_ / "new-launcher");
  }

  std::string manifest(const std::string& launcher_url, const std::string& sha256) const {
    return release_manifest({"2.0.0", "http://127.0.0.1:1/runtime.zip", ""},
                            ServedArtifact{"1.1.0", launcher_url, sha256});
  }

  TempDir files_;
  std::string digest_;
  TestServer builds_{ServedRoutes{{.path = "/new-launcher", .body_file = files_ / "new-launcher"}}};
};

TEST_F(SelfUpdate, SwapsInTheNewBuildAndStartsItWithTheSameArguments) {
  TestServer server(ServedRoutes{
      {.path = "/latest.json", .body = manifest(builds_.url("/new-launcher"), digest_)}});
  LauncherSetup setup(server.url("/latest.json"));
  const std::string launcher_bytes = read_text(setup.launcher);
  const auto launcher_permissions = std::filesystem::status(setup.launcher).permissions();
  const std::filesystem::path record = setup.dir / "record";

  Args args = {"--update-only", "--", "two words", "", "-windowed"};
  ProgramRun run = setup.run(args, {.environment = {{"RECORD_TO", record.string()}}});
  EXPECT_EQ(run.exit_code, 0) << run.err;

  // The new build under the executable's name, startable like the old one; the old build as
  // the backup (a name without extension gets ".old.exe"); nothing else left behind but the
  // update's lock file.
  EXPECT_EQ(names_in(setup.bin),
            (std::vector<std::string>{".vellomar-launcher-update.lock", "launcher.json",
                                      "vellomar-launcher", "vellomar-launcher.old.exe"}));
  EXPECT_EQ(read_text(setup.launcher), new_build_script());
  EXPECT_EQ(std::filesystem::status(setup.launcher).permissions(), launcher_permissions);
  EXPECT_TRUE(read_text(setup.bin / "vellomar-launcher.old.exe") == launcher_bytes);

  // It was started with this run's own arguments, one by one.
  Args started = {"--game-dir", setup.game.string()};
  started.insert(started.end(), args.begin(), args.end());
  ASSERT_TRUE(std::filesystem::exists(record)) << run.err;
  EXPECT_EQ(read_text(record), nul_joined(started));
  EXPECT_EQ(run.out, "new launcher started\n");

  std::vector<std::string> lines = lines_of(run.err);
  ASSERT_GE(lines.size(), 6u) << run.err;
  EXPECT_EQ(lines[0], "[vellomar] Checking " + server.url("/latest.json") + " for updates...");
  EXPECT_EQ(lines[1], "[vellomar] Updating launcher 1.0.0 -> 1.1.0...");
  EXPECT_EQ(lines[2], "[vellomar]  10% Downloading launcher v1.1.0...");
#if defined(_WIN32)
  // Under Wine a read can end within the last 0.6 % of the file, which already shows as 90 %.
  const std::string last_middle_line = "[vellomar]  90% Downloading launcher v1.1.0...";
#else
  const std::string last_middle_line = "[vellomar]  89% Downloading launcher v1.1.0...";
#endif
  for (size_t i = 3; i + 2 < lines.size(); ++i) {
    EXPECT_TRUE(lines[i] >= "[vellomar]  10% Downloading launcher v1.1.0..." &&
                lines[i] <= last_middle_line)
        << lines[i];
  }
  EXPECT_EQ(lines[lines.size() - 2], "[vellomar]  90% Downloading launcher v1.1.0...");
  EXPECT_EQ(lines.back(), "[vellomar] 100% Launcher v1.1.0 ready \u2014 restarting...");
  // The runtime the check also offered is left to the new launcher.
  EXPECT_TRUE(std::filesystem::is_empty(setup.game));

  // The next start of a real launcher removes the backup.
  testing::install_launcher_copy(setup.bin, "vellomar-launcher");
  ProgramRun next = run_program(setup.launcher, {"--version"});
  EXPECT_EQ(next.exit_code, 0);
  EXPECT_EQ(names_in(setup.bin), (std::vector<std::string>{".vellomar-launcher-update.lock",
                                                           "launcher.json", "vellomar-launcher"}));
}

TEST_F(SelfUpdate, AFailedUpdateLeavesTheRunningLauncherInPlace) {
  const std::string good_url = builds_.url("/new-launcher");
  const std::string missing_url = builds_.url("/missing");
  const std::string wrong(64, '0');
  // What a misconfigured server sends for a manifest entry that gives no digest.
  write_text(files_ / "page", "<html>Bad gateway</html>\n");
  TestServer pages(ServedRoutes{{.path = "/page", .body_file = files_ / "page"}});
  TestServer server(ServedRoutes{{.path = "/good.json", .body = manifest(good_url, digest_)},
                                 {.path = "/mismatch.json", .body = manifest(good_url, wrong)},
                                 {.path = "/missing.json", .body = manifest(missing_url, digest_)},
                                 {.path = "/page.json", .body = manifest(pages.url("/page"), "")}});
  struct Case {
    std::string what;
    std::string manifest;
    // Sets the folder up and gives the failure text it expects, or nothing when this
    // machine cannot produce the fault (a read-only folder means nothing to root).
    std::function<std::optional<std::string>(const LauncherSetup&)> arrange;
    bool lock_file_made = true;
  };
  const Case cases[] = {
      {"the temporary name is taken by a folder", "/good.json",
       [](const LauncherSetup& setup) -> std::optional<std::string> {
         std::filesystem::create_directory(setup.bin / ".vellomar-launcher.download.tmp");
         return "Cannot create " + (setup.bin / ".vellomar-launcher.download.tmp").string() + ": " +
                testing::is_a_directory_text();
       }},
      {"a folder stands at the new build's name", "/good.json",
       [](const LauncherSetup& setup) -> std::optional<std::string> {
         std::filesystem::create_directory(setup.bin / ".vellomar-launcher.new");
         return "Rename failed: " + testing::is_a_directory_text() + ": " +
                (setup.bin / ".vellomar-launcher.new").string();
       }},
      {"the launcher's folder is read-only", "/good.json",
       [](const LauncherSetup& setup) -> std::optional<std::string> {
         std::filesystem::permissions(setup.bin, std::filesystem::perms::owner_write,
                                      std::filesystem::perm_options::remove);
#if defined(_WIN32)
         // A folder's read-only mark does not stop files being made in it.
         return std::nullopt;
#else
         if (::access(setup.bin.c_str(), W_OK) == 0) return std::nullopt;
#endif
         return "Cannot create " + (setup.bin / ".vellomar-launcher-update.lock").string() +
                ": Permission denied (os error 13)";
       },
       false},
      {"the digest differs", "/mismatch.json",
       [&](const LauncherSetup&) -> std::optional<std::string> {
         return "SHA-256 mismatch! expected " + wrong + ", got " + digest_;
       }},
      {"the build is missing", "/missing.json",
       [&](const LauncherSetup&) -> std::optional<std::string> {
         return "Download failed (" + missing_url + "): " + missing_url + ": status code 404";
       }},
      {"the build is a web page", "/page.json",
       [&](const LauncherSetup&) -> std::optional<std::string> {
         return std::string(
             "Failed preparing updated launcher: The downloaded launcher is not an "
             "executable for this system");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LauncherSetup setup(server.url(c.manifest));
    const std::string launcher_bytes = read_text(setup.launcher);
    const std::filesystem::path record = setup.dir / "record";
    std::optional<std::string> error = c.arrange(setup);
    if (!error) continue;
    // What was there, and the update's lock file where it could be made.
    std::vector<std::string> names_after = names_in(setup.bin);
    if (c.lock_file_made) names_after.insert(names_after.begin(), ".vellomar-launcher-update.lock");

    ProgramRun run =
        setup.run({"--update-only"}, {.environment = {{"RECORD_TO", record.string()}}});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_EQ(lines_of(run.err).back(), "[vellomar] Update failed: " + *error);
    EXPECT_EQ(names_in(setup.bin), names_after);
    EXPECT_TRUE(read_text(setup.launcher) == launcher_bytes);
    EXPECT_FALSE(std::filesystem::exists(record));
    EXPECT_TRUE(std::filesystem::is_empty(setup.game));
  }
}

TEST_F(SelfUpdate, ADirectBootLeavesTheBootToTheNewLauncher) {
  TestServer server(ServedRoutes{
      {.path = "/latest.json", .body = manifest(builds_.url("/new-launcher"), digest_)}});
  LauncherSetup setup(server.url("/latest.json"));
  testing::install_fake_game(setup.game);
  const std::filesystem::path record = setup.dir / "record";

  Args args = {"--skip-launcher", "--auto-update", "--save-slot", "2"};
  ProgramRun run = setup.run(args, {.environment = {{"RECORD_TO", record.string()}}});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_FALSE(testing::recorded_game_run(setup.game));
  Args started = {"--game-dir", setup.game.string()};
  started.insert(started.end(), args.begin(), args.end());
  ASSERT_TRUE(std::filesystem::exists(record)) << run.err;
  EXPECT_EQ(read_text(record), nul_joined(started));
  EXPECT_EQ(lines_of(run.err).back(), "[vellomar] 100% Launcher v1.1.0 ready \u2014 restarting...");
}

TEST_F(SelfUpdate, ANewLauncherThatCannotStartEndsWithOneLineAndKeepsTheUpdate) {
  // A build that looks like a program for this system, so the update takes it, but that the
  // system refuses to start.
  const std::string broken_build = unstartable_program();
  write_text(files_ / "broken-launcher", broken_build);
  TestServer builds(ServedRoutes{{.path = "/broken", .body_file = files_ / "broken-launcher"}});
  TestServer server(ServedRoutes{
      {.path = "/latest.json",
       .body = manifest(builds.url("/broken"), sha256sum(files_ / "broken-launcher"))}});
  for (const Args& args : {Args{"--update-only"}, Args{"--skip-launcher", "--auto-update"}}) {
    SCOPED_TRACE(args.back());
    LauncherSetup setup(server.url("/latest.json"));
    testing::install_fake_game(setup.game);
    ProgramRun run = setup.run(args);
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_EQ(lines_of(run.err).back(),
              "[vellomar] The launcher update was installed, but the new launcher could not be "
              "started: " +
                  testing::not_a_program_text(setup.launcher));
    EXPECT_EQ(read_text(setup.launcher), broken_build);
    EXPECT_FALSE(testing::recorded_game_run(setup.game));
  }
}

#if !defined(_WIN32)
// A launcher replaces itself whatever its mode, and the new build keeps that mode: one nobody
// may write (the rename over its name must not ask for the write bit), and one its owner may
// run but not read. Root reads and writes every file, so each mode runs once as root and once
// as another user who owns the launcher.
TEST_F(SelfUpdate, ALauncherOfAnyModeUpdatesItself) {
  // A compiled program, which runs without being read, unlike a script.
  std::filesystem::copy_file("/usr/bin/true", files_ / "true");
  TestServer builds(ServedRoutes{{.path = "/true", .body_file = files_ / "true"}});
  TestServer server(ServedRoutes{
      {.path = "/latest.json", .body = manifest(builds.url("/true"), sha256sum(files_ / "true"))}});
  const bool root = ::geteuid() == 0;
  for (bool unprivileged : {false, true}) {
    if (unprivileged && !root) continue;  // only root can hand the launcher to another user
    for (unsigned mode : {0755u, 0700u, 0555u, 0511u, 0500u, 0311u, 0111u}) {
      SCOPED_TRACE(::testing::Message() << (unprivileged ? "as nobody" : "as its owner")
                                        << ", mode 0" << std::oct << mode);
      LauncherSetup setup(server.url("/latest.json"));
      const std::string old_build = read_text(setup.launcher);
      const std::filesystem::perms permissions = std::filesystem::perms(mode);
      if (unprivileged) {
        std::filesystem::permissions(setup.dir.path(), std::filesystem::perms(0755));
        const uid_t nobody = 65534;
        ASSERT_EQ(::chown(setup.bin.c_str(), nobody, nobody), 0);
        ASSERT_EQ(::chown(setup.launcher.c_str(), nobody, nobody), 0);
      }
      std::filesystem::permissions(setup.launcher, permissions);

      auto update = [&] {
        ProgramRun run = setup.run({"--update-only"});
        return run.exit_code == 0 ? std::string() : std::to_string(run.exit_code) + ": " + run.err;
      };
      EXPECT_EQ(unprivileged ? testing::run_without_privileges(update) : update(), "");
      EXPECT_TRUE(read_text(setup.launcher) == read_text(files_ / "true"));
      EXPECT_EQ(std::filesystem::status(setup.launcher).permissions(), permissions);
      EXPECT_EQ(names_in(setup.bin),
                (std::vector<std::string>{".vellomar-launcher-update.lock", "launcher.json",
                                          "vellomar-launcher", "vellomar-launcher.old.exe"}));
      const std::filesystem::path backup = setup.bin / "vellomar-launcher.old.exe";
      EXPECT_TRUE(std::filesystem::exists(backup) && read_text(backup) == old_build);
    }
  }
}
#endif

}  // namespace
}  // namespace vellomar
