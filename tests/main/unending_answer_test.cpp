// A server that keeps the update check alive for ever with interim answers, met by the real
// program: the status report and the direct boot both end once the check's minute is over.
// The program has no way to shorten that minute, so the two runs take it in real time, side by
// side.

#include <gtest/gtest.h>

#include <chrono>

#include "support/background_program.h"
#include "support/fake_game.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace vellomar {
namespace {

using namespace std::chrono_literals;
using testing::BackgroundProgram;
using testing::TempDir;

// A launcher copy of its own in <folder>/bin whose launcher.json names `manifest_url`.
std::filesystem::path launcher_in(const std::filesystem::path& folder,
                                  const std::string& manifest_url) {
  std::filesystem::path launcher = testing::install_launcher_copy(folder / "bin");
  testing::write_text(folder / "bin" / "launcher.json",
                      "{\"manifest_url\": \"" + manifest_url + "\"}");
  return launcher;
}

TEST(UnendingAnswer, TheReportAndTheDirectBootEndOnceTheChecksMinuteIsOver) {
  testing::TestServer server(testing::ServedRoutes{{.path = "/latest.json",
                                                    .raw_head = "",
                                                    .repeat = "HTTP/1.1 102 Processing\r\n\r\n",
                                                    .repeat_every = 1}});
  const std::string url = server.url("/latest.json");
  TempDir dir;
  std::filesystem::path report_game = dir / "report" / "game";
  std::filesystem::create_directories(report_game);
  std::filesystem::path boot_game = dir / "boot" / "game";
  testing::install_fake_game(boot_game);
  const std::string reason =
      "Failed to reach update server: Timed Out: no complete answer from the server within 60 "
      "seconds";

  BackgroundProgram report(launcher_in(dir / "report", url),
                           {"--check-update", "--game-dir", report_game.string()});
  BackgroundProgram boot(launcher_in(dir / "boot", url),
                         {"--skip-launcher", "--auto-update", "--game-dir", boot_game.string()});
  auto started = std::chrono::steady_clock::now();
  std::optional<int> report_status = report.wait_for_exit(80s);
  std::optional<int> boot_status =
      boot.wait_for_exit(std::chrono::duration_cast<std::chrono::milliseconds>(
          80s - (std::chrono::steady_clock::now() - started)));

  EXPECT_EQ(report_status, 1);
  EXPECT_EQ(report.lines(), std::vector<std::string>{"Update check failed: " + reason});
  EXPECT_EQ(boot_status, 0);
  EXPECT_EQ(boot.lines(),
            (std::vector<std::string>{
                "[vellomar] Checking " + url + " for updates...",
                "[vellomar] Auto-update skipped (" + reason + "); booting installed game."}));
  EXPECT_TRUE(testing::recorded_game_run(boot_game));
}

}  // namespace
}  // namespace vellomar
