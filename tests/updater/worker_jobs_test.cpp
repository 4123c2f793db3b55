// The three worker bodies against local servers: which messages they send, in which order,
// and that a worker whose window has gone still finishes its job.

#include "updater/worker_jobs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_server.h"
#include "support/test_support.h"
#include "support/zip_fixtures.h"
#include "updater/installed_runtime.h"

namespace vellomar {
namespace {

using testing::ServedRoutes;
using testing::TempDir;
using testing::TestServer;
using testing::write_text;
using testing::zip_fixtures_dir;

// One server, built on first use and shared by every test here. It serves the fixture zip with a
// Content-Length, the same zip chunked without one, and a manifest with null launchers and no
// runtime digest.
TestServer& server() {
  static TestServer served([] {
    std::filesystem::path archive = zip_fixtures_dir() / "runtime_zip.zip";
    ServedRoutes routes;
    routes.push_back({.path = "/runtime.zip", .body_file = archive});
    routes.push_back(
        {.path = "/chunked.zip", .body_file = archive, .framing = "chunked", .chunk_size = 16384});
    routes.push_back({.path = "/manifest.json", .body = R"({"schema": 1, "updated_at": "2026-01-01",
                                  "launcher": {"linux_x64": null, "windows_x64": null},
                                  "runtime": {"version": "2.0.0", "url": "u", "sha256": ""}})"});
    return routes;
  }());
  return served;
}

// Only version and url are filled; every other field keeps ArtifactInfo's default.
ArtifactInfo artifact(const std::string& path, const std::string& version = "2.0.0") {
  ArtifactInfo info;
  info.version = version;
  info.url = server().url(path);
  return info;
}

// Runs a body with a fresh channel and gives every message it sent, in order.
template <typename Job, typename Body>
std::vector<WorkerMessage> messages_of(Body body, Job job) {
  auto [sender, receiver] = make_channel<WorkerMessage>();
  // Replaces the job's placeholder sender. The body takes the job by value, so the only sender
  // ends with the body and the drain below can see every_sender_gone.
  job.sender = std::move(sender);
  body(std::move(job));
  std::vector<WorkerMessage> messages;
  // The body runs on this thread and has returned, so all its messages are already queued and the
  // drain cannot race it.
  for (;;) {
    ChannelPoll<WorkerMessage> poll = receiver.try_receive();
    if (!poll.message) {
      // An empty poll without the end flag means some copy of the sender outlived the body.
      EXPECT_TRUE(poll.every_sender_gone) << "the job kept its sender after its body ended";
      return messages;
    }
    messages.push_back(std::move(*poll.message));
  }
}

// Every message but the last is Progress; gives them.
std::vector<Progress> progress_before_final(const std::vector<WorkerMessage>& messages) {
  std::vector<Progress> steps;
  // i + 1 < size skips the last message, and with no messages the loop does not run at all instead
  // of wrapping.
  for (size_t i = 0; i + 1 < messages.size(); ++i) {
    const Progress* step = std::get_if<Progress>(&messages[i]);
    EXPECT_NE(step, nullptr) << "message " << i << " is a final message before the end";
    if (step) steps.push_back(*step);
  }
  return steps;
}

// A placeholder whose receiver is dropped at once; messages_of always swaps in a live sender
// before the body runs.
WorkerSender unused_sender() {
  return make_channel<WorkerMessage>().first;
}

TEST(RuntimeUpdateWorker, SendsEveryStepThenOneFinalMessage) {
  struct Case {
    std::string path;
    bool announced_length;
  };
  // The same archive twice: with an announced length the fraction can grow, but chunked without a
  // length it stays at 0.35.
  for (const Case& c : {Case{"/runtime.zip", true}, Case{"/chunked.zip", false}}) {
    SCOPED_TRACE(c.path);
    TempDir game;
    std::vector<WorkerMessage> messages =
        messages_of(run_runtime_update_worker,
                    RuntimeUpdateJob{unused_sender(), artifact(c.path), game.path()});
    // At minimum: the opening step, two chunk steps, the installed step and the final RuntimeDone.
    ASSERT_GE(messages.size(), 4u);
    const RuntimeDone* done = std::get_if<RuntimeDone>(&messages.back());
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(done->result.ok()) << done->result.error();
    EXPECT_EQ(installed_runtime_label(game.path()), "2.0.0");

    std::vector<Progress> steps = progress_before_final(messages);
    ASSERT_EQ(steps.size(), messages.size() - 1);
    EXPECT_EQ(steps.front().text, "Downloading runtime v2.0.0...");
    EXPECT_EQ(steps.front().fraction, 0.05f);
    EXPECT_EQ(steps.back().text, "Runtime v2.0.0 installed!");
    EXPECT_EQ(steps.back().fraction, 1.0f);
    size_t chunks = 0;
    for (const Progress& step : steps) {
      if (!step.text.starts_with("Downloading runtime v2.0.0 (")) continue;
      ++chunks;
      // Without a length the download cannot say how far it is.
      if (!c.announced_length) {
        EXPECT_EQ(step.fraction, 0.35f) << step.text;
      }
    }
    EXPECT_GT(chunks, 1u);
  }
}

TEST(RuntimeUpdateWorker, AFailureStillEndsWithTheFinalMessage) {
  TempDir root;
  // A regular file at root/file means root/file/g can never be created, so the worker fails before
  // downloading.
  write_text(root / "file", "not a folder");
  // The game folder cannot even be made: the final message is the only one.
  std::vector<WorkerMessage> messages =
      messages_of(run_runtime_update_worker,
                  RuntimeUpdateJob{unused_sender(), artifact("/runtime.zip"), root / "file" / "g"});
  ASSERT_EQ(messages.size(), 1u);
  const RuntimeDone* done = std::get_if<RuntimeDone>(&messages.back());
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->result.error(),
            testing::not_a_directory_text() + ": " + (root / "file" / "g").string());

  // The download fails after the first report.
  messages = messages_of(run_runtime_update_worker,
                         RuntimeUpdateJob{unused_sender(), artifact("/missing.zip"), root.path()});
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(std::get<Progress>(messages[0]).text, "Downloading runtime v2.0.0...");
  done = std::get_if<RuntimeDone>(&messages.back());
  ASSERT_NE(done, nullptr);
  EXPECT_TRUE(done->result.error().starts_with("Download failed (")) << done->result.error();
}

TEST(RuntimeUpdateWorker, FinishesTheInstallationWhenTheWindowHasGone) {
  TempDir game;
  auto [sender, receiver] = make_channel<WorkerMessage>();
  { auto gone = std::move(receiver); }
  run_runtime_update_worker(
      RuntimeUpdateJob{std::move(sender), artifact("/runtime.zip"), game.path()});
  EXPECT_EQ(installed_runtime_label(game.path()), "2.0.0");
  // game.dll comes from the fixture archive, so this shows the extraction ran, not just the state
  // write.
  EXPECT_TRUE(std::filesystem::exists(game / "bin" / "game.dll"));
}

TEST(CheckWorker, SendsOnlyItsResult) {
  TempDir game;
  std::vector<WorkerMessage> messages = messages_of(
      run_check_worker, CheckJob{unused_sender(), server().url("/manifest.json"), game.path()});
  ASSERT_EQ(messages.size(), 1u);
  const CheckDone* done = std::get_if<CheckDone>(&messages[0]);
  ASSERT_NE(done, nullptr);
  ASSERT_TRUE(done->result.ok()) << done->result.error();
  EXPECT_EQ(done->result->manifest.runtime.version, "2.0.0");
  // The shared folder is empty, so nothing is installed and the 2.0.0 runtime is offered.
  EXPECT_EQ(done->result->installed_runtime, "none");
  EXPECT_TRUE(done->result->runtime_update_available);

  messages = messages_of(run_check_worker,
                         CheckJob{unused_sender(), server().url("/nothing-here"), game.path()});
  ASSERT_EQ(messages.size(), 1u);
  done = std::get_if<CheckDone>(&messages[0]);
  ASSERT_NE(done, nullptr);
  EXPECT_EQ(done->result.error(), "Failed to reach update server: " +
                                      server().url("/nothing-here") + ": status code 404");
}

TEST(LauncherUpdateWorker, AFailedDownloadEndsWithTheErrorAfterTheFirstStep) {
  // The success path replaces the running executable, so it is run by the window tests.
  std::vector<WorkerMessage> messages =
      messages_of(run_launcher_update_worker,
                  LauncherUpdateJob{unused_sender(), artifact("/no-launcher", "9.9.9")});
  ASSERT_EQ(messages.size(), 2u);
  const Progress& first = std::get<Progress>(messages[0]);
  EXPECT_EQ(first.text, "Downloading launcher v9.9.9...");
  // The launcher's opening step reports 0.1, where the runtime worker's reports 0.05.
  EXPECT_EQ(first.fraction, 0.1f);
  const LauncherDone* done = std::get_if<LauncherDone>(&messages[1]);
  ASSERT_NE(done, nullptr);
  EXPECT_TRUE(done->result.error().starts_with("Download failed (" + server().url("/no-launcher")))
      << done->result.error();
}

}  // namespace
}  // namespace vellomar
