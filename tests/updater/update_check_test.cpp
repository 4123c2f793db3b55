// The update check against a local server and game folders set up by each case.

#include "updater/update_check.h"

#include <gtest/gtest.h>

#include <chrono>

#include "support/test_server.h"
#include "support/test_support.h"
#include "updater/launcher_artifact.h"

namespace vellomar {
namespace {

using namespace std::chrono_literals;
using testing::ServedRoute;
using testing::ServedRoutes;
using testing::TempDir;
using testing::TestServer;
using testing::write_text;

// Text of one artifact entry with a fixed URL; the empty default digest yields "sha256": "".
std::string artifact(const std::string& version, const std::string& sha256 = "") {
  return R"({"version": ")" + version + R"(", "url": "https://x/a", "sha256": ")" + sha256 +
         R"("})";
}

// The launcher argument is pasted in as raw JSON. The runtime defaults, 2.0.0 and abcdef, match
// the state files the runtime cases write.
std::string manifest(const std::string& launcher, const std::string& runtime_version = "2.0.0",
                     const std::string& runtime_sha256 = "abcdef") {
  return R"({"schema": 1, "updated_at": "2025-06-01", "launcher": )" + launcher +
         R"(, "runtime": )" + artifact(runtime_version, runtime_sha256) + "}";
}

// This platform's launcher entry; the other platform's is never looked at.
std::string this_platform(const std::string& value) {
  return "{\"" + std::string(launcher_artifact_key()) + "\": " + value + "}";
}
std::string other_platform(const std::string& value) {
  // Puts the entry under whichever of the two keys is not this platform's. Any key other than
  // linux_x64 sends it to linux_x64.
  std::string other = launcher_artifact_key() == "linux_x64" ? "windows_x64" : "linux_x64";
  return "{\"" + other + "\": " + value + "}";
}

// Text of the game folder's runtime state file with all three members the check accepts,
// installed_at included.
std::string state_file(const std::string& version, const std::string& sha256) {
  return R"({"version": ")" + version + R"(", "sha256": ")" + sha256 +
         R"(", "installed_at": "2025-06-01T00:00:00+00:00"})";
}

// An equal 1.0.0 is not offered, so the running launcher's version compares as 1.0.0 here. An
// empty version is offered because version_is_newer counts any textual difference when there are
// no digits.
TEST(CheckForUpdates, OffersTheLauncherOnlyWhenThisPlatformsBuildIsNewer) {
  struct Case {
    const char* what;
    std::string launcher;
    bool offered;
  };
  const Case cases[] = {
      {"no build for this platform", "{}", false},
      {"this platform's build null", this_platform("null"), false},
      {"the same version", this_platform(artifact("1.0.0")), false},
      {"a newer version", this_platform(artifact("1.0.1")), true},
      {"an older version", this_platform(artifact("0.9")), false},
      {"an empty version", this_platform(artifact("")), true},
      {"only another platform's newer build", other_platform(artifact("9.0.0")), false},
  };
  // All cases share one server, case i at /m{i}, and one empty game folder, since the launcher
  // offer ignores the folder.
  ServedRoutes routes;
  for (size_t i = 0; i < std::size(cases); ++i)
    routes.push_back({.path = "/m" + std::to_string(i), .body = manifest(cases[i].launcher)});
  TestServer server(routes);
  TempDir game;
  for (size_t i = 0; i < std::size(cases); ++i) {
    Result<UpdateCheck> check =
        check_for_updates(server.url("/m" + std::to_string(i)), game.path());
    ASSERT_TRUE(check) << cases[i].what << ": " << check.error();
    EXPECT_EQ(check->launcher_update_available, cases[i].offered) << cases[i].what;
  }
}

// From the cases: without a usable state file, installed_runtime is "0.0.0" if the executable
// exists and "none" otherwise. A missing executable is always offered. Digests compare
// case-insensitively and byte for byte in length, and a mismatch is offered even when the
// installed version is newer. An empty manifest digest leaves only the version comparison.
TEST(CheckForUpdates, ComparesTheRuntimeWithTheGameFolder) {
  struct Case {
    const char* what;
    std::string manifest_sha256;
    std::optional<std::string> state;  // the state file's text
    bool executable;
    std::string installed;
    bool offered;
  };
  // Every state text that is not exactly one valid UTF-8 JSON object with version, sha256 and
  // installed_at, without repeats, a byte-order mark or trailing text, is treated as no state.
  const Case cases[] = {
      {"no state, executable there", "abcdef", std::nullopt, true, "0.0.0", true},
      {"no state, no executable", "abcdef", std::nullopt, false, "none", true},
      {"tracked but no executable", "abcdef", state_file("2.0.0", "abcdef"), false, "2.0.0", true},
      {"up to date", "abcdef", state_file("2.0.0", "abcdef"), true, "2.0.0", false},
      {"no digest in the manifest", "", state_file("2.0.0", "0123"), true, "2.0.0", false},
      {"digest letter case differs", "ABCDEF", state_file("2.0.0", "abcdef"), true, "2.0.0", false},
      {"digests of different lengths", "abcdef", state_file("2.0.0", "abcdef "), true, "2.0.0",
       true},
      {"another digest", "abcdef", state_file("2.0.0", "abcdee"), true, "2.0.0", true},
      {"older installed", "abcdef", state_file("1.9.9", "abcdef"), true, "1.9.9", true},
      {"newer installed, same digest", "abcdef", state_file("2.1.0", "ABCDEF"), true, "2.1.0",
       false},
      {"newer installed, another digest", "abcdef", state_file("2.1.0", "0000"), true, "2.1.0",
       true},
      {"empty installed version", "", state_file("", ""), true, "", true},
      {"state without installed_at", "abcdef", R"({"version": "2.0.0", "sha256": "abcdef"})", true,
       "0.0.0", true},
      {"state with a repeated member", "abcdef",
       R"({"version": "2.0.0", "version": "2.0.0", "sha256": "abcdef", "installed_at": "t"})",
       false, "none", true},
      {"state not JSON", "abcdef", "2.0.0", true, "0.0.0", true},
      {"state with a byte-order mark", "abcdef", "\xEF\xBB\xBF" + state_file("2.0.0", "abcdef"),
       true, "0.0.0", true},
      {"state not UTF-8", "abcdef", state_file("2.0.0\xff", "abcdef"), true, "0.0.0", true},
      {"state followed by more", "abcdef", state_file("2.0.0", "abcdef") + " {}", true, "0.0.0",
       true},
  };
  ServedRoutes routes;
  for (size_t i = 0; i < std::size(cases); ++i) {
    routes.push_back({.path = "/m" + std::to_string(i),
                      .body = manifest("{}", "2.0.0", cases[i].manifest_sha256)});
  }
  TestServer server(routes);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Each case gets a fresh folder so no state file or executable leaks into the next case.
    TempDir game;
    if (c.state) write_text(game / ".vellomar-runtime.json", *c.state);
    // The content is irrelevant; only the presence of a regular file with this name counts.
    if (c.executable) write_text(game / "Burnout_PC.exe", "MZ");
    Result<UpdateCheck> check =
        check_for_updates(server.url("/m" + std::to_string(i)), game.path());
    ASSERT_TRUE(check) << c.what << ": " << check.error();
    EXPECT_EQ(check->installed_runtime, c.installed) << c.what;
    EXPECT_EQ(check->runtime_update_available, c.offered) << c.what;
    // The manifest's runtime version is reported whatever the folder holds.
    EXPECT_EQ(check->manifest.runtime.version, "2.0.0");
  }

  // A folder named like the executable is no executable.
  TempDir game;
  write_text(game / ".vellomar-runtime.json", state_file("2.0.0", "abcdef"));
  std::filesystem::create_directory(game / "Burnout_PC.exe");
  // /m3 is the "up to date" manifest. With a real executable it offers nothing, but with this
  // directory it offers the runtime while still reading the state's version.
  Result<UpdateCheck> check = check_for_updates(server.url("/m3"), game.path());
  ASSERT_TRUE(check) << check.error();
  EXPECT_EQ(check->installed_runtime, "2.0.0");
  EXPECT_TRUE(check->runtime_update_available);
}

TEST(CheckForUpdates, ReportsUnreachableServersAndBadManifests) {
  std::string good = manifest("{}");
  TestServer server(ServedRoutes{
      {.path = "/html", .body = "<!DOCTYPE html><html><body>Sign in</body></html>"},
      {.path = "/two-values", .body = good + "\n" + good},
      {.path = "/empty", .body = ""},
      {.path = "/no-runtime", .body = R"({"schema": 1, "updated_at": "t", "launcher": {}})"},
      {.path = "/stalls", .body = good, .stall_after = 40},
      {.path = "/stalls-at-once", .body = good, .stall_after = 0},
      {.path = "/cut", .body = good, .drop_after = 40},
      {.path = "/moved", .status = 302, .location = "/missing"},
      // The connection closes after the status line and one header, before the blank line.
      {.path = "/cut-in-headers", .raw_head = "HTTP/1.1 200 OK\r\nContent-Type: text/json\r\n"},
      // Bodies no manifest comes near: they are refused while they arrive.
      {.path = "/endless-space", .body = good, .framing = "close", .endless_tail = " \r\n\t"},
      {.path = "/space-inside",
       .body = R"({"schema": 1, "updated_at": "t",)" + std::string(1024 * 1024, ' ') +
               R"("launcher": {}, "runtime": )" + artifact("2.0.0") + "}"},
      {.path = "/endless-changelog",
       .body = R"({"schema": 1, "changelog": ")",
       .framing = "close",
       .endless_tail = "changes "},
      // Kept alive for ever, each piece well within the read time-out: interim answers, header
      // lines after the status line, or the body a byte at a time.
      {.path = "/processing",
       .raw_head = "",
       .repeat = "HTTP/1.1 102 Processing\r\n\r\n",
       .repeat_every = 0.2,
       .repeat_for = 10},
      {.path = "/endless-headers",
       .raw_head = "HTTP/1.1 200 OK\r\n",
       .repeat = "X-Wait: 1\r\n",
       .repeat_every = 0.2,
       .repeat_for = 10},
      {.path = "/trickle", .body = good, .chunk_size = 1, .delay = 0.2},
  });
  TempDir game;
  struct Case {
    std::string url;
    std::string error_start;
    // Only the three slow-feed routes lower the overall limit. Everywhere else 60 s leaves the 500
    // ms read time-out or the size cap to end the request.
    std::chrono::milliseconds overall = 60s;
  };
  // Failures after a status line has arrived carry this prefix; failures before it carry "Failed
  // to reach update server".
  const std::string bad_json = "Invalid update manifest JSON: Failed to read JSON: ";
  // 1048576 is 1024 * 1024, the cap that /endless-space, /space-inside and /endless-changelog each
  // exceed while still sending.
  const std::string too_large = bad_json +
                                "the body is larger than 1048576 bytes, more than any release "
                                "manifest";
  const std::string no_answer = "Timed Out: no complete answer from the server within 1500 ms";
  // The redirect error names the final URL and the status it gave, then the URL that redirected.
  const Case cases[] = {
      {server.url("/missing"),
       "Failed to reach update server: " + server.url("/missing") + ": status code 404"},
      {server.url("/moved"), "Failed to reach update server: " + server.url("/missing") +
                                 ": status code 404 (redirected from " + server.url("/moved") +
                                 ")"},
      {server.url("/html"), bad_json + "parse error at line 1, column 1"},
      {server.url("/two-values"), bad_json + "parse error"},
      {server.url("/empty"), bad_json + "parse error"},
      {server.url("/no-runtime"), bad_json + "missing field `runtime` at line 1 column"},
      // The read time-out while the body streams is reported as it is.
      {server.url("/stalls"),
       "Invalid update manifest JSON: Timed Out: no data received from the server for 500 ms"},
      {server.url("/stalls-at-once"),
       "Invalid update manifest JSON: Timed Out: no data received from the server for 500 ms"},
      // Any other break of the body is a body that is not a manifest.
      {server.url("/cut"), bad_json + "Connection Broken: "},
      {server.url("/cut-in-headers"), "Failed to reach update server: Connection Broken: "},
      {server.url("/endless-space"), too_large},
      {server.url("/space-inside"), too_large},
      {server.url("/endless-changelog"), too_large},
      // The overall limit: without a final status line there is no answer; after one, the
      // answer is no manifest.
      {server.url("/processing"), "Failed to reach update server: " + no_answer, 1500ms},
      {server.url("/endless-headers"), "Invalid update manifest JSON: " + no_answer, 1500ms},
      {server.url("/trickle"), "Invalid update manifest JSON: " + no_answer, 1500ms},
      {"http://127.0.0.1:1/m", "Failed to reach update server: Connection Failed: "},
      {"http://updates.example.invalid/m", "Failed to reach update server: Insecure Url: "},
      {"not a url", "Failed to reach update server: Bad Url: "},
  };
  // The repeating routes send every 0.2 s, under the 500 ms read time-out, so only the 1500 ms
  // overall limit stops them.
  for (const Case& c : cases) {
    Result<UpdateCheck> check = check_for_updates(
        c.url, game.path(), {.read_timeout = 500ms, .overall_timeout = c.overall});
    ASSERT_FALSE(check) << c.url;
    // rfind with position 0 acts as a starts-with test, so each error may carry detail after the
    // expected text.
    EXPECT_EQ(check.error().rfind(c.error_start, 0), 0u) << c.url << ": " << check.error();
  }
  // No failure may leave anything behind in the game folder.
  EXPECT_TRUE(std::filesystem::is_empty(game.path()));
}

TEST(CheckForUpdates, ReadsManifestsOverHttpsAndInAnyFraming) {
  // Offers launcher 1.2.0, so every route must parse fully to report launcher_update_available.
  std::string body = manifest(this_platform(artifact("1.2.0")));
  TestServer secure(ServedRoutes{{.path = "/m", .body = body}},
                    testing::test_certificates().server);
  TestServer plain(ServedRoutes{
      {.path = "/chunked", .body = body, .framing = "chunked", .chunk_size = 7},
      {.path = "/until-close", .body = body + "  \r\n", .framing = "close", .chunk_size = 100},
      // White space up to the size limit is still a manifest.
      {.path = "/padded", .body = body + std::string(1024 * 1024 - body.size(), '\n')}});
  TempDir game;
  // Adds the test authority's PEM as a root, so the HTTPS server's certificate verifies.
  HttpAgentTestOptions trust{.root_certificates_pem =
                                 testing::read_text(testing::test_certificates().ca_pem)};
  for (const std::string& url :
       {secure.url("/m"), plain.url("/chunked"), plain.url("/until-close"), plain.url("/padded")}) {
    Result<UpdateCheck> check = check_for_updates(url, game.path(), trust);
    ASSERT_TRUE(check) << url << ": " << check.error();
    EXPECT_TRUE(check->launcher_update_available) << url;
    // The folder stays empty, so no runtime is found.
    EXPECT_EQ(check->installed_runtime, "none");
  }
  // The built-in roots do not include the test's certificate authority.
  Result<UpdateCheck> untrusted = check_for_updates(secure.url("/m"), game.path());
  ASSERT_FALSE(untrusted);
  EXPECT_EQ(untrusted.error().rfind("Failed to reach update server: Tls Failed: ", 0), 0u)
      << untrusted.error();
}

}  // namespace
}  // namespace vellomar
