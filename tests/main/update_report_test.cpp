// --check-update, run as the real executable against local servers.

#include <gtest/gtest.h>

#include "base/text.h"
#include "support/test_server.h"
#include "support/test_support.h"
#include "updater/launcher_artifact.h"

namespace vellomar {
namespace {

using testing::install_launcher_copy;
using testing::ProgramRun;
using testing::run_program;
using testing::ServedRoutes;
using testing::TempDir;
using testing::TestServer;
using testing::write_text;

std::string manifest(const std::string& launcher_version, const std::string& runtime_version,
                     const std::string& runtime_sha256) {
  return R"({"schema": 1, "updated_at": "2025-06-01", "changelog": "notes", "launcher": {")" +
         std::string(launcher_artifact_key()) + R"(": {"version": ")" + launcher_version +
         R"(", "url": "https://x/l", "sha256": ""}}, "runtime": {"version": ")" + runtime_version +
         R"(", "url": "https://x/r.zip", "sha256": ")" + runtime_sha256 + R"("}})";
}

// A launcher of its own beside a launcher.json that points at `manifest_url`.
struct Installation {
  TempDir dir;
  std::filesystem::path launcher;
  std::filesystem::path game;

  // Puts the launcher copy in dir/bin with a launcher.json naming the manifest, and creates an
  // empty game folder that the tests later check for writes.
  explicit Installation(const std::string& manifest_url) {
    launcher = install_launcher_copy(dir / "bin");
    write_text(dir / "bin" / "launcher.json", "{\"manifest_url\": \"" + manifest_url + "\"}");
    game = dir / "game";
    std::filesystem::create_directories(game);
  }

  // Runs the copy with --check-update against this game folder, with the temporary folder as
  // working directory. The environment pairs go to run_program, and `streams` sends stdout and
  // stderr together to pipes or to files.
  ProgramRun check(const std::vector<std::pair<std::string, std::string>>& environment = {},
                   testing::StreamTo streams = testing::StreamTo::pipe) {
    return run_program(launcher, {"--check-update", "--game-dir", game.string()},
                       {.working_dir = dir.path(),
                        .environment = environment,
                        .stdout_to = streams,
                        .stderr_to = streams});
  }
};

TEST(UpdateReport, PrintsTheFiveMembersInOrderAndExitsZero) {
  // The version text shows the escaping: a quotation mark, a backslash and non-ASCII.
  const std::string odd_version = "2.0.0 \\\"Zoë\\\"";
  TestServer server(
      ServedRoutes{{.path = "/newer", .body = manifest("1.0.1", "2.0.0", "ab")},
                   {.path = "/current", .body = manifest("1.0.0", odd_version, "AB")}});

  Installation fresh(server.url("/newer"));
  // Every usual proxy variable points at port 9 on the loopback. The check must still exit 0 with
  // the full report, so these settings do not stop it from reaching the local server.
  std::vector<std::pair<std::string, std::string>> dead_proxies;
  for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "ALL_PROXY"})
    dead_proxies.emplace_back(name, "http://127.0.0.1:9");
  ProgramRun run = fresh.check(dead_proxies);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // No state file gives "none"; the keys come in alphabetical order. The reported launcher_version
  // is 1.0.0 in both runs, so the manifest's 1.0.1 makes a launcher update available and the
  // manifest's 1.0.0 does not.
  EXPECT_EQ(run.out,
            "{\n"
            "  \"installed_runtime\": \"none\",\n"
            "  \"latest_runtime\": \"2.0.0\",\n"
            "  \"launcher_update_available\": true,\n"
            "  \"launcher_version\": \"1.0.0\",\n"
            "  \"runtime_update_available\": true\n"
            "}\n");
  EXPECT_EQ(run.err, "");

  Installation current(server.url("/current"));
  write_text(current.game / "Burnout_PC.exe", "MZ");
  // The state file records the manifest's version with digest "ab" against the manifest's "AB".
  // The report still finds no runtime update, so that digest difference in case does not count.
  write_text(
      current.game / ".vellomar-runtime.json",
      "{\n  \"version\": \"" + odd_version +
          "\",\n  \"sha256\": \"ab\",\n  \"installed_at\": \"2025-06-01T00:00:00+00:00\"\n}");
  ProgramRun up_to_date = current.check();
  EXPECT_EQ(up_to_date.exit_code, 0) << up_to_date.err;
  EXPECT_EQ(up_to_date.out,
            "{\n"
            "  \"installed_runtime\": \"2.0.0 \\\"Zoë\\\"\",\n"
            "  \"latest_runtime\": \"2.0.0 \\\"Zoë\\\"\",\n"
            "  \"launcher_update_available\": false,\n"
            "  \"launcher_version\": \"1.0.0\",\n"
            "  \"runtime_update_available\": false\n"
            "}\n");
  // Nothing was written anywhere.
  EXPECT_EQ(testing::read_text(current.dir / "bin" / "launcher.json"),
            "{\"manifest_url\": \"" + server.url("/current") + "\"}");
  // Exactly the two files written above: the check added nothing to the game folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(current.game),
                          std::filesystem::directory_iterator()),
            2);
}

// Redirected to files, as from a script: the windowed program on Windows writes to the files it
// was handed just as it writes to pipes.
TEST(UpdateReport, TheReportAndTheErrorLineReachFilesWhole) {
  // A ë and a check mark in the version must reach the redirected stdout file as the same UTF-8
  // text.
  TestServer server(
      ServedRoutes{{.path = "/m", .body = manifest("1.0.0", "2.0.0 Zo\u00eb \u2713", "")}});
  Installation reported(server.url("/m"));
  ProgramRun run = reported.check({}, testing::StreamTo::file);
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out,
            "{\n"
            "  \"installed_runtime\": \"none\",\n"
            "  \"latest_runtime\": \"2.0.0 Zo\u00eb \u2713\",\n"
            "  \"launcher_update_available\": false,\n"
            "  \"launcher_version\": \"1.0.0\",\n"
            "  \"runtime_update_available\": true\n"
            "}\n");
  EXPECT_EQ(run.err, "");

  // The server has no /absent route, so the check gets a 404; stdout stays empty and stderr holds
  // the single error line.
  Installation failing(server.url("/absent"));
  run = failing.check({}, testing::StreamTo::file);
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Update check failed: Failed to reach update server: " +
                         server.url("/absent") + ": status code 404\n");
}

TEST(UpdateReport, AFailedCheckWritesOnlyTheErrorLineAndExitsOne) {
  TestServer server(ServedRoutes{{.path = "/html", .body = "<html>maintenance</html>"}});
  // This server presents a certificate from the test CA. The last case points every common CA
  // variable at that CA, and the check must still fail with Tls Failed.
  TestServer secure(ServedRoutes{{.path = "/m", .body = manifest("1.0.0", "2.0.0", "")}},
                    testing::test_certificates().server);
  const std::string ca = testing::test_certificates().ca_pem.string();
  struct Case {
    std::string url;
    std::vector<std::pair<std::string, std::string>> environment;
    std::string err_start;
  };
  // Covers a 404, an HTML body that is not JSON, a plain http URL rejected as Insecure Url, and
  // TLS against a CA the program does not trust.
  const Case cases[] = {
      {server.url("/latest.json"),
       {},
       "Update check failed: Failed to reach update server: " + server.url("/latest.json") +
           ": status code 404\n"},
      {server.url("/html"),
       {},
       "Update check failed: Invalid update manifest JSON: Failed to read JSON: "},
      {"http://updates.example.invalid/latest.json",
       {},
       "Update check failed: Failed to reach update server: Insecure Url: "},
      // The shipped program trusts its built-in roots only, whatever the environment names.
      {secure.url("/m"),
       {{"SSL_CERT_FILE", ca},
        {"SSL_CERT_DIR", testing::test_certificates().ca_pem.parent_path().string()},
        {"CURL_CA_BUNDLE", ca}},
       "Update check failed: Failed to reach update server: Tls Failed: "},
  };
  for (const Case& c : cases) {
    Installation installation(c.url);
    ProgramRun run = installation.check(c.environment);
    EXPECT_EQ(run.exit_code, 1) << c.url;
    EXPECT_EQ(run.out, "") << c.url;
    // rfind at position 0 tests for a prefix. Exactly one newline means one line, and an empty
    // game folder means the failed check wrote nothing.
    EXPECT_EQ(run.err.rfind(c.err_start, 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_TRUE(std::filesystem::is_empty(installation.game));
  }
}

TEST(UpdateReport, TheErrorLineIsUtf8WhateverBytesTheServerSent) {
  TempDir files;
  // A valid manifest followed by a UTF-8 no-break space; the next file holds a lone Latin-1 byte
  // inside a string. Both must fail as invalid JSON.
  write_text(files / "nbsp", manifest("1.0.0", "2.0.0", "") + " \xC2\xA0");
  write_text(files / "latin1", "{\"changelog\": \"Caf\xE9 fixes\"}");
  TestServer server(ServedRoutes{{.path = "/nbsp", .body_file = files / "nbsp"},
                                 {.path = "/latin1", .body_file = files / "latin1"}});
  for (const char* path : {"/nbsp", "/latin1"}) {
    Installation installation(server.url(path));
    ProgramRun run = installation.check({});
    EXPECT_EQ(run.exit_code, 1) << path;
    EXPECT_EQ(run.err.rfind("Update check failed: Invalid update manifest JSON: ", 0), 0u)
        << run.err;
    // Whatever bytes came in, the error line must be valid UTF-8 and must contain the replacement
    // character U+FFFD.
    EXPECT_TRUE(is_valid_utf8(run.err)) << run.err;
    EXPECT_NE(run.err.find("\uFFFD"), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace vellomar
