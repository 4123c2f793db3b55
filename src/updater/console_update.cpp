/*
 * Checks the manifest, then installs at most one update: a launcher update first, followed by a
 * restart into the new launcher, otherwise a runtime update, otherwise it prints that everything
 * is current. Each step and every progress report goes to standard error as a "[vellomar]" line.
 */
#include "updater/console_update.h"

#include <optional>
#include <string>

#include "config/build_settings.h"
#include "platform/console.h"
#include "updater/console_progress_line.h"
#include "updater/launcher_artifact.h"
#include "updater/launcher_install.h"
#include "updater/launcher_restart.h"
#include "updater/runtime_install.h"
#include "updater/update_check.h"

namespace vellomar {

void ConsoleProgressSink::report(std::string_view text, float fraction) {
  platform::write_stderr_line(console_progress_line(text, fraction));
}

// The reason comes from a failed restart_launcher, as carried in
// ConsoleUpdateOutcome::restart_failure.
std::string restart_failure_line(std::string_view reason) {
  return "[vellomar] The launcher update was installed, but the new launcher could not be "
         "started: " +
         std::string(reason);
}

Result<ConsoleUpdateOutcome> run_console_update(std::string_view manifest_url,
                                                const std::filesystem::path& game_dir) {
  platform::write_stderr_line("[vellomar] Checking " + std::string(manifest_url) +
                              " for updates...");
  Result<UpdateCheck> check = check_for_updates(manifest_url, game_dir);
  if (!check) return fail(check.error());

  ConsoleProgressSink sink;
  // The launcher branch needs both the check's verdict and an artifact for this launcher; without
  // an artifact the runtime is checked instead.
  const std::optional<ArtifactInfo>& launcher = launcher_artifact(check->manifest.launcher);
  if (check->launcher_update_available && launcher) {
    platform::write_stderr_line(std::string("[vellomar] Updating launcher ") + kLauncherVersion +
                                " -> " + launcher->version + "...");
    Result<std::filesystem::path> executable = install_launcher_update(*launcher, sink);
    if (!executable) return fail(executable.error());
    // A runtime update the check also found is left to the new launcher, which checks again.
    if (Result<void> restarted = restart_launcher(*executable); !restarted)
      return ConsoleUpdateOutcome{.restart_failure = restarted.error()};
    return ConsoleUpdateOutcome{.restarted = true};
  }

  const ArtifactInfo& runtime = check->manifest.runtime;
  if (check->runtime_update_available) {
    platform::write_stderr_line("[vellomar] Updating game runtime " + check->installed_runtime +
                                " -> " + runtime.version + "...");
    if (Result<void> installed = install_runtime_update(runtime, game_dir, sink); !installed)
      return fail(installed.error());
    // A runtime update ends without a restart: the outcome has neither restarted nor
    // restart_failure set.
    return ConsoleUpdateOutcome{};
  }

  // The versions printed are this build's launcher and the manifest's runtime.
  platform::write_stderr_line(std::string("[vellomar] Up to date (launcher v") + kLauncherVersion +
                              ", runtime v" + runtime.version + ").");
  return ConsoleUpdateOutcome{};
}

}  // namespace vellomar
