#pragma once

// A window state built without a window: a game folder of its own, a launcher.json path
// beside it, and worker threads recorded instead of started.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "main/launch/app_start_args.h"
#include "support/test_support.h"
#include "ui/launcher_app.h"

namespace vellomar::testing {

// Keeps the bodies the app asked to run, so a test can see what started and run one itself.
struct RecordedThreads {
  std::vector<std::function<void()>> bodies;
  std::optional<std::string> refuse_with;  // set: every start fails with this text
};

WorkerThreadStarter recording_starter(const std::shared_ptr<RecordedThreads>& threads);

struct AppFixture {
  TempDir dir;
  std::filesystem::path game = dir / "game";
  std::shared_ptr<RecordedThreads> threads = std::make_shared<RecordedThreads>();
  RestartRequest launcher_side;  // start-up's handle of the restart cell

  AppFixture();
  // The arguments start-up would pass; `change` adjusts them before the app is built.
  LauncherApp create(const std::function<void(AppStartArgs&)>& change = {});
};

// A check result: the manifest's runtime `runtime_version`, and a launcher build of
// `launcher_version` for every platform when given.
UpdateCheck update_check(const std::string& runtime_version, bool runtime_update,
                         std::optional<std::string> launcher_version = std::nullopt);

}  // namespace vellomar::testing
