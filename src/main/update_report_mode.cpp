/*
 * Produces the --check-update report. It runs one update check against the manifest URL, then
 * builds a JSON object with the installed and latest runtime versions, the launcher version and
 * the two availability flags, and prints it on standard output.
 */
#include "main/update_report_mode.h"

#include "config/build_settings.h"
#include "main/run_modes.h"
#include "platform/console.h"
#include "platform/json.h"

namespace vellomar {

std::string update_status_json(const UpdateCheck& check) {
  using platform::JsonValue;
  // Members are added in byte order of their names, which is the order the header promises for the
  // output. A new member must go in its sorted place.
  JsonValue report = JsonValue::make_object();
  report.members.emplace_back("installed_runtime", JsonValue::make_string(check.installed_runtime));
  report.members.emplace_back("latest_runtime",
                              JsonValue::make_string(check.manifest.runtime.version));
  report.members.emplace_back("launcher_update_available",
                              JsonValue::make_bool(check.launcher_update_available));
  report.members.emplace_back("launcher_version", JsonValue::make_string(kLauncherVersion));
  report.members.emplace_back("runtime_update_available",
                              JsonValue::make_bool(check.runtime_update_available));
  return platform::to_pretty_json(report);
}

int print_update_status_json(std::string_view manifest_url, const std::filesystem::path& game_dir) {
  Result<UpdateCheck> check = check_for_updates(manifest_url, game_dir);
  if (!check) {
    platform::write_stderr_line("Update check failed: " + check.error());
    return 1;
  }
  platform::write_stdout_line(update_status_json(*check));
  return 0;
}

int run_update_report_mode(const StartContext& context) {
  return print_update_status_json(context.prefs.manifest_url, context.game_dir);
}

}  // namespace vellomar
