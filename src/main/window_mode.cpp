#include <string>
#include <utility>

#include "main/launch/app_start_args.h"
#include "main/launch/restart_request.h"
#include "main/run_modes.h"
#include "platform/console.h"
#include "platform/process_exit.h"
#include "ui/launcher_app.h"
#include "ui/theme.h"
#include "ui/window_runner.h"
#include "ui/worker_threads.h"
#include "updater/console_update.h"
#include "updater/launcher_restart.h"

namespace vellomar {
namespace {

// A worker may still be downloading or extracting when the window closes. It is not waited
// for, and it must not run on while static destructors tear down what it uses (the TLS
// library among them), so the process then ends without them. What is on disk is as safe as
// after any interruption of an installation.
int leave(int status) {
  if (running_worker_threads() > 0) platform::end_process_now(status);
  return status;
}

}  // namespace

int run_launcher_window(const StartContext& context, bool auto_update) {
  auto [window_side, start_side] = RestartRequest::create();
  AppStartArgs args{
      .cli_save_slot = context.args.save_slot,
      .game_dir = context.game_dir,
      .prefs_path = context.prefs_path,
      .prefs = context.prefs,
      .prefs_file_rejected = context.prefs_file_rejected,
      .cli_player_name = context.args.player_name,
      .extra_args = context.args.extra_args,
      .restart = std::move(window_side),
      .auto_update = auto_update,
  };
  WindowOptions options{.title = "Vellomar Launcher",
                        .width = 1020,
                        .height = 680,
                        .min_width = 840,
                        .min_height = 560,
                        .background = kPanelFill};

  Result<void> ran = run_window(options, [&args]() -> FrameUpdate {
    auto app =
        std::make_shared<LauncherApp>(create_launcher_app(std::move(args), start_worker_thread));
    return [app](FrameContext& frame) { app->update(frame); };
  });
  if (!ran) {
    platform::write_stderr_line("Failed to open launcher window: " + ran.error());
    return leave(1);
  }

  std::optional<std::filesystem::path> restart = start_side.read();
  if (!restart) return leave(0);
  if (Result<void> started = restart_launcher(*restart); !started) {
    // The update is installed; only its start failed, and the user must hear of it.
    platform::write_stderr_line(restart_failure_line(started.error()));
    return leave(1);
  }
  return leave(0);
}

}  // namespace vellomar
