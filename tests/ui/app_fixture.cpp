#include "app_fixture.h"

#include <utility>

namespace vellomar::testing {

WorkerThreadStarter recording_starter(const std::shared_ptr<RecordedThreads>& threads) {
  // The shared_ptr is captured by value, so the record stays alive while the app holds the
  // starter.
  return [threads](std::function<void()> body) -> Result<void> {
    if (threads->refuse_with) return fail(*threads->refuse_with);
    threads->bodies.push_back(std::move(body));
    return {};
  };
}

namespace {
std::pair<RestartRequest, RestartRequest> fresh_cell() {
  return RestartRequest::create();
}
}  // namespace

// This is a placeholder handle until create replaces it with the start side of a new pair.
AppFixture::AppFixture() : launcher_side(fresh_cell().first) {
  std::filesystem::create_directories(game);
}

LauncherApp AppFixture::create(const std::function<void(AppStartArgs&)>& change) {
  auto [window_side, start_side] = RestartRequest::create();
  launcher_side = std::move(start_side);
  AppStartArgs args{
      .game_dir = game,
      .prefs_path = dir / "launcher.json",
      .restart = std::move(window_side),
  };
  if (change) change(args);
  return create_launcher_app(std::move(args), recording_starter(threads));
}

UpdateCheck update_check(const std::string& runtime_version, bool runtime_update,
                         std::optional<std::string> launcher_version) {
  UpdateCheck check;
  check.manifest.runtime.version = runtime_version;
  check.manifest.runtime.url = "http://127.0.0.1:9/runtime.zip";
  check.installed_runtime = "1.0.0";
  check.runtime_update_available = runtime_update;
  if (launcher_version) {
    ArtifactInfo launcher{.version = *launcher_version, .url = "http://127.0.0.1:9/launcher"};
    check.manifest.launcher.linux_x64 = launcher;
    check.manifest.launcher.windows_x64 = launcher;
    check.launcher_update_available = true;
  }
  return check;
}

}  // namespace vellomar::testing
