// The real launcher window on a virtual display of the test's own: what it shows, how it
// closes, and the updates it runs from the window.

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

#include "support/background_program.h"
#include "support/launcher_window.h"
#include "support/test_server.h"
#include "support/test_support.h"
#include "support/virtual_display.h"
#include "support/zip_fixtures.h"

namespace vellomar {
namespace {

using namespace std::chrono_literals;
using testing::BackgroundProgram;
using testing::names_in;
using testing::near_colour;
using testing::read_text;
using testing::Screenshot;
using testing::ServedRoutes;
using testing::TempDir;
using testing::TestServer;
using testing::VirtualDisplay;
using testing::WindowGeometry;
using testing::write_text;

// A launcher copy in bin/ with its launcher.json, an empty game folder, and a display.
struct WindowSetup {
  TempDir dir;
  std::filesystem::path bin = dir / "bin";
  std::filesystem::path game = dir / "game";
  std::filesystem::path launcher;
  VirtualDisplay display;

  WindowSetup(const std::string& manifest_url, bool auto_update) {
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(game);
    launcher = testing::install_launcher_copy(bin);
    write_text(bin / "launcher.json",
               "{\"manifest_url\": \"" + manifest_url +
                   "\", \"auto_update\": " + (auto_update ? "true" : "false") + "}");
  }

  std::unique_ptr<BackgroundProgram> start(
      std::vector<std::pair<std::string, std::string>> env = {}) {
    env.emplace_back("DISPLAY", display.name());
    // Mesa's software OpenGL driver leaves a few allocations behind after it has unloaded
    // itself, where no suppression can name it; in sanitized builds the leak check of the
    // window process is therefore off (the window's own code is leak-checked in-process by
    // the headless tests). Address and behaviour checks stay on.
    env.emplace_back("ASAN_OPTIONS", "detect_leaks=0");
    testing::RunOptions options{.working_dir = dir.path(),
                                .environment = std::move(env),
                                .unset_environment = {"WAYLAND_DISPLAY", "SDL_VIDEODRIVER"}};
    return std::make_unique<BackgroundProgram>(
        launcher, std::vector<std::string>{"--game-dir", game.string()}, options);
  }
};

std::string manifest(const std::string& runtime_url, const std::string& launcher_json = "null") {
  return R"({"schema": 1, "updated_at": "2026-12-01T00:00:00Z", "changelog": "",
             "launcher": {"linux_x64": )" +
         launcher_json + R"(, "windows_x64": )" + launcher_json + R"(},
             "runtime": {"version": "2.0.0", "url": ")" +
         runtime_url + R"(", "sha256": ""}})";
}

// Waits until the window's first frame is on screen; gives the window and that screenshot.
std::pair<WindowGeometry, Screenshot> wait_for_first_frame(const VirtualDisplay& display,
                                                           BackgroundProgram& program) {
  WindowGeometry window = testing::wait_for_launcher_window(display, program);
  auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline) {
    Screenshot shot = display.screenshot();
    if (shot.pixel(window.x + 5, window.y + 5) == 0x101520) return {window, shot};
    std::this_thread::sleep_for(100ms);
  }
  throw std::runtime_error("the window never showed its header");
}

// The window's rows from the top: where the header's fill ends.
int header_height(const Screenshot& shot, const WindowGeometry& window) {
  int y = 0;
  while (y < window.height && shot.pixel(window.x + 5, window.y + y) == 0x101520)
    ++y;
  return y;
}

// The rightmost column of the footer's left half drawn in the status line's colour.
int status_line_end(const Screenshot& shot, const WindowGeometry& window) {
  int end = -1;
  for (int y = window.height - 40; y < window.height; ++y)
    for (int x = 0; x < window.width / 2; ++x)
      if (near_colour(shot.pixel(window.x + x, window.y + y), 0x94d2bd)) end = std::max(end, x);
  return end;
}

TEST(LauncherWindow, ShowsTheBusyOverlayUntilTheCheckAnswersThenItsResult) {
  // The manifest answers after a pause, so the check is seen running first.
  TestServer server(ServedRoutes{
      {.path = "/latest.json", .body = manifest("http://127.0.0.1:1/r.zip"), .stall_headers = 4}});
  WindowSetup setup(server.url("/latest.json"), false);
  std::vector<std::string> bin_before = names_in(setup.bin);
  std::unique_ptr<BackgroundProgram> window = setup.start();
  auto [geometry, first] = wait_for_first_frame(setup.display, *window);
  EXPECT_EQ(geometry.width, 1020);
  EXPECT_EQ(geometry.height, 680);

  int header = header_height(first, geometry);
  EXPECT_GT(header, 40);
  EXPECT_EQ(first.pixel(geometry.x + 5, geometry.y + header), 0x3C3C3Cu);  // its separator
  // The busy box at the top of the page, the page fill beside and below it.
  EXPECT_EQ(first.pixel(geometry.x + geometry.width - 60, geometry.y + header + 24), 0x182234u);
  EXPECT_EQ(first.pixel(geometry.x + 10, geometry.y + header + 24), 0x0C0F16u);
  // In the page's right margin, beside the PLAY page's cards.
  EXPECT_EQ(first.pixel(geometry.x + geometry.width - 12, geometry.y + geometry.height / 2),
            0x0C0F16u);
  EXPECT_EQ(first.pixel(geometry.x + 5, geometry.y + geometry.height - 3), 0x0E121Cu);
  int ready_end = status_line_end(first, geometry);
  EXPECT_GT(ready_end, 0);

  // The check's answer ends the overlay and replaces the start text with a longer one.
  Screenshot last = first;
  auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline &&
         last.pixel(geometry.x + geometry.width - 60, geometry.y + header + 24) == 0x182234) {
    std::this_thread::sleep_for(200ms);
    last = setup.display.screenshot();
  }
  std::this_thread::sleep_for(200ms);
  last = setup.display.screenshot();
  // The PLAY page's status card moves up where the busy box stood.
  EXPECT_EQ(last.pixel(geometry.x + geometry.width - 60, geometry.y + header + 24), 0x141C2Cu);
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_GT(status_line_end(last, geometry), ready_end + 20);
  EXPECT_EQ(last.pixel(geometry.x + 5, geometry.y + 5), 0x101520u);
  EXPECT_EQ(last.pixel(geometry.x + 5, geometry.y + geometry.height - 3), 0x0E121Cu);

  // SIGTERM closes the window like its close button; the window stored nothing anywhere.
  EXPECT_EQ(window->signal_and_wait(SIGTERM, 20s), 0);
  EXPECT_EQ(names_in(setup.bin), bin_before);
  EXPECT_TRUE(names_in(setup.game).empty());
  EXPECT_EQ(names_in(setup.dir.path()), (std::vector<std::string>{"bin", "game"}));
}

TEST(LauncherWindow, ClosingDuringADownloadEndsAtOnceAndLeavesNoHalfInstall) {
  std::filesystem::path archive = testing::zip_fixtures_dir() / "runtime_zip.zip";
  TestServer files(ServedRoutes{{.path = "/slow.zip",
                                 .body_file = archive,
                                 .framing = "chunked",
                                 .chunk_size = 4096,
                                 .delay = 0.1}});
  TestServer server(
      ServedRoutes{{.path = "/latest.json", .body = manifest(files.url("/slow.zip"))}});
  WindowSetup setup(server.url("/latest.json"), true);
  std::unique_ptr<BackgroundProgram> window = setup.start();
  wait_for_first_frame(setup.display, *window);

  // The armed update starts by itself after the check.
  std::filesystem::path partial = setup.game / ".vellomar-runtime-update.download.tmp";
  auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline && !std::filesystem::exists(partial))
    std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(std::filesystem::exists(partial));

  auto closing = std::chrono::steady_clock::now();
  EXPECT_EQ(window->signal_and_wait(SIGTERM, 20s), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - closing, 10s);
  for (const std::string& line : window->lines())
    ADD_FAILURE() << "unexpected output: " << line;
  EXPECT_FALSE(std::filesystem::exists(setup.game / ".vellomar-runtime.json"));
  EXPECT_FALSE(std::filesystem::exists(setup.game / "Burnout_PC.exe"));
}

// A stand-in for the new launcher build: it records each start with its arguments.
std::string new_build(const std::string& interpreter) {
  return "#!" + interpreter +
         "\nprintf 'started' >> \"$RECORD_TO\"\nfor a in \"$@\"; do printf ' %s' \"$a\" >> "
         "\"$RECORD_TO\"; done\nprintf '\\n' >> \"$RECORD_TO\"\n# " +
         std::string(100'000, 'x') + "\n";
}

TEST(LauncherWindow, AnArmedLauncherUpdateSwapsClosesAndStartsTheNewBuildOnce) {
  struct Case {
    std::string interpreter;
    int exit_status;
    bool started;
  };
  for (const Case& c : {Case{"/bin/sh", 0, true}, Case{"/nonexistent/sh", 1, false}}) {
    SCOPED_TRACE(c.interpreter);
    TempDir served;
    write_text(served / "new-launcher", new_build(c.interpreter));
    TestServer files(ServedRoutes{{.path = "/new-launcher", .body_file = served / "new-launcher"}});
    std::string launcher_json = R"({"version": "9.9.9", "url": ")" + files.url("/new-launcher") +
                                R"(", "sha256": ")" + testing::sha256sum(served / "new-launcher") +
                                "\"}";
    TestServer server(ServedRoutes{
        {.path = "/latest.json", .body = manifest("http://127.0.0.1:1/r.zip", launcher_json)}});
    WindowSetup setup(server.url("/latest.json"), true);
    std::filesystem::path record = setup.dir / "record";
    std::unique_ptr<BackgroundProgram> window = setup.start({{"RECORD_TO", record.string()}});

    // The window closes by itself once the new build is in place.
    std::optional<int> status = window->wait_for_exit(60s);
    ASSERT_TRUE(status) << "the window did not close";
    EXPECT_EQ(*status, c.exit_status);
    EXPECT_TRUE(read_text(setup.launcher) == new_build(c.interpreter)) << "not the new build";
    EXPECT_EQ(names_in(setup.bin),
              (std::vector<std::string>{".vellomar-launcher-update.lock", "launcher.json",
                                        "vellomar-launcher", "vellomar-launcher.old.exe"}));
    if (c.started) {
      auto deadline = std::chrono::steady_clock::now() + 10s;
      while (std::chrono::steady_clock::now() < deadline && !std::filesystem::exists(record))
        std::this_thread::sleep_for(50ms);
      std::this_thread::sleep_for(300ms);
      EXPECT_EQ(read_text(record), "started --game-dir " + setup.game.string() + "\n");
      EXPECT_TRUE(window->lines().empty());
    } else {
      EXPECT_FALSE(std::filesystem::exists(record));
      ASSERT_FALSE(window->lines().empty());
      EXPECT_EQ(window->lines().back(),
                "[vellomar] The launcher update was installed, but the new launcher could not be "
                "started: No such file or directory (os error 2)");
    }
  }
}

}  // namespace
}  // namespace vellomar
