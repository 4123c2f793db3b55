// What one frame does with the messages its worker sent, case by case, and the restart path
// that every frame hands to start-up.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "app_fixture.h"
#include "ui/launcher_app.h"
#include "ui/worker_threads.h"

namespace vellomar {
namespace {

using testing::AppFixture;
using testing::update_check;
using testing::write_text;

// One row of the table below. `before` runs after the test channel is installed and before any
// message is sent. `messages` builds the list anew on each call, because each message is moved
// into the channel. `expect` checks the app, the fixture and the frame the handler wrote into.
struct Case {
  const char* name;
  std::function<void(LauncherApp&, AppFixture&)> before;  // may be empty
  std::function<std::vector<WorkerMessage>()> messages;
  std::function<void(const LauncherApp&, const AppFixture&, const FrameContext&)> expect;
};

TEST(WorkerMessages, EachFinalMessageEndsTheJobAsItSays) {
  // The status `fixture.create` leaves behind. The launcher-installed case expects it unchanged,
  // because a successful launcher job writes no status.
  const std::string ready = "Launcher v1.0.0 \u2022 Ready";
  const Case cases[] = {
      {"failed check: offline, normal colour, auto-update disarmed",
       {},
       [] { return std::vector<WorkerMessage>{CheckDone{fail("timed out")}}; },
       [&](const LauncherApp& app, const AppFixture& fixture, const FrameContext&) {
         // A failed check wraps the error text in parentheses after the offline prefix. It is not
         // shown as an error.
         EXPECT_EQ(app.status, "Offline / update check skipped (timed out)");
         EXPECT_FALSE(app.status_is_error);
         EXPECT_FALSE(app.auto_update_pending);
         // No check is kept. The runtime label reads "not installed" because this case wrote no
         // runtime record into the game folder.
         EXPECT_FALSE(app.last_check);
         EXPECT_EQ(app.runtime_label, "not installed");
         EXPECT_TRUE(fixture.threads->bodies.empty());
       }},
      {"up to date: auto-update stays armed",
       [](LauncherApp& app, AppFixture&) { app.auto_update_pending = true; },
       [] { return std::vector<WorkerMessage>{CheckDone{update_check("2.0.0", false)}}; },
       [&](const LauncherApp& app, const AppFixture& fixture, const FrameContext&) {
         EXPECT_EQ(app.status, "Up to date \u2022 Runtime v2.0.0 \u2022 Launcher v1.0.0");
         EXPECT_TRUE(app.auto_update_pending);
         ASSERT_TRUE(app.last_check);
         EXPECT_EQ(app.runtime_label, "1.0.0");  // the check's own text
         EXPECT_TRUE(fixture.threads->bodies.empty());
       }},
      {"update found, nothing armed",
       {},
       [] { return std::vector<WorkerMessage>{CheckDone{update_check("2.0.0", true)}}; },
       [&](const LauncherApp& app, const AppFixture& fixture, const FrameContext&) {
         EXPECT_EQ(app.status, "Update available: runtime v2.0.0");
         EXPECT_FALSE(app.busy);
         EXPECT_TRUE(fixture.threads->bodies.empty());
       }},
      {"update found while armed: installs at once and disarms",
       [](LauncherApp& app, AppFixture&) { app.auto_update_pending = true; },
       [] { return std::vector<WorkerMessage>{CheckDone{update_check("2.0.0", true)}}; },
       [&](const LauncherApp& app, const AppFixture& fixture, const FrameContext&) {
         // Armed and an update found: the same frame starts the download. `worker_rx` then holds
         // the new job's channel, and exactly one thread body is recorded, so the loop's
         // end-of-job check below is skipped.
         EXPECT_EQ(app.status, "Update available: runtime v2.0.0");
         EXPECT_FALSE(app.auto_update_pending);
         EXPECT_TRUE(app.busy);
         EXPECT_TRUE(app.worker_rx);
         EXPECT_EQ(app.progress_text, "Downloading runtime v2.0.0...");
         EXPECT_EQ(fixture.threads->bodies.size(), 1u);
       }},
      {"only a new launcher, armed",
       [](LauncherApp& app, AppFixture&) { app.auto_update_pending = true; },
       [] { return std::vector<WorkerMessage>{CheckDone{update_check("2.0.0", false, "9.9.9")}}; },
       [&](const LauncherApp& app, const AppFixture& fixture, const FrameContext&) {
         // Only the launcher is newer (runtime flag false, launcher "9.9.9"). The status appends
         // "+ new launcher", and the armed install starts the launcher job instead.
         EXPECT_EQ(app.status, "Update available: runtime v2.0.0 + new launcher");
         EXPECT_EQ(app.progress_text, "Updating launcher to v9.9.9...");
         EXPECT_EQ(fixture.threads->bodies.size(), 1u);
       }},
      {"runtime installed: the label is read again and the kept check amended",
       [](LauncherApp& app, AppFixture& fixture) {
         // The kept check says both runtime and launcher updates are available. The record written
         // next is what the done handler reads to get "2.0.0".
         app.last_check = update_check("2.0.0", true, "9.9.9");
         write_text(fixture.game / ".vellomar-runtime.json",
                    R"({"version": "2.0.0", "sha256": "", "installed_at": "x"})");
       },
       [] {
         // A Progress message ahead of the final one; one `handle_worker_messages` call takes
         // both.
         return std::vector<WorkerMessage>{Progress{"Extracting runtime files...", 0.9f},
                                           RuntimeDone{{}}};
       },
       [&](const LauncherApp& app, const AppFixture&, const FrameContext&) {
         EXPECT_EQ(app.status, "Updated! Runtime 2.0.0 is ready.");
         EXPECT_FALSE(app.status_is_error);
         EXPECT_EQ(app.runtime_label, "2.0.0");
         ASSERT_TRUE(app.last_check);
         // The kept check is amended rather than dropped: the runtime flag is cleared and the
         // installed version updated, while the launcher flag stays set.
         EXPECT_FALSE(app.last_check->runtime_update_available);
         EXPECT_EQ(app.last_check->installed_runtime, "2.0.0");
         EXPECT_TRUE(app.last_check->launcher_update_available);
       }},
      {"runtime failed: red, and no game start after it",
       [](LauncherApp& app, AppFixture&) { app.launch_after_update = true; },
       [] { return std::vector<WorkerMessage>{RuntimeDone{fail("No space left on device")}}; },
       [&](const LauncherApp& app, const AppFixture&, const FrameContext&) {
         EXPECT_EQ(app.status, "Runtime update failed: No space left on device");
         EXPECT_TRUE(app.status_is_error);
         EXPECT_FALSE(app.launch_after_update);
       }},
      {"launcher installed: closes without a new status",
       {},
       [] { return std::vector<WorkerMessage>{LauncherDone{std::filesystem::path("/opt/l/new")}}; },
       [&](const LauncherApp& app, const AppFixture&, const FrameContext& frame) {
         EXPECT_EQ(app.status, ready);
         // A successful launcher job only stores the new binary's path and asks the frame to
         // close; the status line is left as it was.
         EXPECT_EQ(app.restart_path, std::filesystem::path("/opt/l/new"));
         EXPECT_TRUE(frame.close_requested);
       }},
      {"launcher failed: red, the game start after it kept",
       [](LauncherApp& app, AppFixture&) { app.launch_after_update = true; },
       [] { return std::vector<WorkerMessage>{LauncherDone{fail("Read error: reset")}}; },
       [&](const LauncherApp& app, const AppFixture&, const FrameContext& frame) {
         EXPECT_EQ(app.status, "Launcher update failed: Read error: reset");
         EXPECT_TRUE(app.status_is_error);
         // Unlike a runtime failure, a launcher failure keeps the pending game start.
         EXPECT_TRUE(app.launch_after_update);
         EXPECT_FALSE(app.restart_path);
         EXPECT_FALSE(frame.close_requested);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppFixture fixture;
    LauncherApp app = fixture.create();
    // Forget the thread body that `create` recorded for its start-up check, so each case counts
    // only the threads its messages start.
    fixture.threads->bodies.clear();
    // The window's end of a channel this test sends on, in place of the start check's.
    auto [sender, receiver] = make_channel<WorkerMessage>();
    // Replaces the start check's receiver, so only this test's sender feeds the handler.
    app.worker_rx.emplace(std::move(receiver));
    if (c.before) c.before(app, fixture);
    // `messages()` is called once; each message is moved into the channel before the frame handles
    // them.
    for (WorkerMessage& message : c.messages())
      sender.send(std::move(message));

    FrameContext frame;
    app.handle_worker_messages(frame);
    c.expect(app, fixture, frame);
    // The job is over unless the message started the next one.
    if (fixture.threads->bodies.empty()) {
      EXPECT_FALSE(app.busy);
      EXPECT_FALSE(app.worker_rx);
    }
  }
}

TEST(WorkerMessages, ABurstIsAppliedInOrderWithinOneFrame) {
  AppFixture fixture;
  LauncherApp app = fixture.create();
  auto [sender, receiver] = make_channel<WorkerMessage>();
  app.worker_rx.emplace(std::move(receiver));
  app.status = "before";

  // Five progress messages queued before one frame. The last one wins: "step 5" with 5 / 10.0f =
  // 0.5.
  for (int i = 1; i <= 5; ++i)
    sender.send(Progress{"step " + std::to_string(i), i / 10.0f});
  FrameContext frame;
  app.handle_worker_messages(frame);
  EXPECT_EQ(app.progress_text, "step 5");
  EXPECT_EQ(app.progress, 0.5f);
  EXPECT_TRUE(app.busy);
  EXPECT_EQ(app.status, "before");  // progress never touches the status line

  // More progress and the final message arrive together: all taken, the overlay ends.
  sender.send(Progress{"step 6", 0.6f});
  // Progress and the final message queued together. "step 6" is still applied before RuntimeDone
  // ends the job, so the order within the burst is kept.
  sender.send(RuntimeDone{fail("stopped")});
  app.handle_worker_messages(frame);
  EXPECT_EQ(app.progress_text, "step 6");
  EXPECT_FALSE(app.busy);
  EXPECT_EQ(app.status, "Runtime update failed: stopped");

  // A quiet channel whose worker is still there changes nothing.
  LauncherApp waiting = fixture.create();
  // `quiet_sender` stays alive to the end of the test, so the channel is open but empty. The
  // handler finds nothing to take, and `busy` stays as `create` set it.
  auto [quiet_sender, quiet_receiver] = make_channel<WorkerMessage>();
  waiting.worker_rx.emplace(std::move(quiet_receiver));
  waiting.handle_worker_messages(frame);
  EXPECT_TRUE(waiting.busy);
  EXPECT_TRUE(waiting.worker_rx);
}

TEST(WorkerMessages, AWorkerThatDiesWithoutItsFinalMessageEndsTheJob) {
  struct JobCase {
    WorkerJob job;
    std::string status;
  };
  for (const JobCase& c :
       {JobCase{WorkerJob::Check, "Update check ended unexpectedly"},
        JobCase{WorkerJob::RuntimeUpdate, "Runtime update ended unexpectedly"}}) {
    SCOPED_TRACE(c.status);
    AppFixture fixture;
    LauncherApp app = fixture.create();
    // A real thread, so the body's throw ends it and its sender goes away without any final
    // message being sent.
    app.start_thread = start_worker_thread;  // a real thread
    app.busy = true;
    app.auto_update_pending = true;
    app.launch_after_update = true;
    app.start_worker(c.job, [](WorkerSender sender) {
      sender.send(Progress{"half way", 0.5f});
      throw std::runtime_error("a fault inside a facility");
    });

    FrameContext frame;
    // Poll every 5 ms until the handler notices the dead worker and clears `busy`, giving up after
    // 10 seconds so a hang fails the test instead of blocking it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (app.busy && std::chrono::steady_clock::now() < deadline) {
      app.handle_worker_messages(frame);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_FALSE(app.busy);
    EXPECT_FALSE(app.worker_rx);
    // The progress sent before the throw is still taken before the job is ended.
    EXPECT_EQ(app.progress_text, "half way");
    EXPECT_EQ(app.status, c.status);
    EXPECT_TRUE(app.status_is_error);
    // Each job clears only its own follow-up flag: a dead check disarms auto-update but keeps the
    // game start. A dead runtime update does the reverse, matching the failed-check and
    // runtime-failed rows above.
    EXPECT_EQ(app.auto_update_pending, c.job != WorkerJob::Check);
    EXPECT_EQ(app.launch_after_update, c.job != WorkerJob::RuntimeUpdate);
    // A new job can start.
    app.start_thread = testing::recording_starter(fixture.threads);
    fixture.threads->bodies.clear();
    app.start_update_check();
    EXPECT_EQ(fixture.threads->bodies.size(), 1u);
  }
}

TEST(WorkerMessages, TheRestartPathReachesStartUpEveryFrameUnlessTheCellIsBroken) {
  AppFixture fixture;
  LauncherApp app = fixture.create();
  // With no restart path set, nothing is published and the cell reads empty.
  app.publish_restart_path();
  EXPECT_FALSE(fixture.launcher_side.read());

  app.restart_path = "/opt/launcher/vellomar-launcher";
  app.publish_restart_path();
  EXPECT_EQ(fixture.launcher_side.read(), app.restart_path);
  // Published again in every later frame, so a newer path replaces the older one.
  app.restart_path = "/opt/launcher/newer";
  app.publish_restart_path();
  EXPECT_EQ(fixture.launcher_side.read(), app.restart_path);

  AppFixture broken;
  LauncherApp other = broken.create();
  // Once the cell is marked broken, publishing leaves it unreadable, even with a path set.
  broken.launcher_side.mark_broken();
  other.restart_path = "/opt/launcher/vellomar-launcher";
  other.publish_restart_path();
  EXPECT_FALSE(broken.launcher_side.read());
}

}  // namespace
}  // namespace vellomar
