#include "main/run_modes.h"
#include "platform/console.h"
#include "updater/console_update.h"

namespace vellomar {

// Whether a new launcher was started makes no difference here: the update itself went well.
// A new launcher that could not be started is a failure all the same, though the update stays.
int run_update_only_mode(const StartContext& context) {
  Result<ConsoleUpdateOutcome> updated =
      run_console_update(context.prefs.manifest_url, context.game_dir);
  if (!updated) {
    platform::write_stderr_line("[vellomar] Update failed: " + updated.error());
    return 1;
  }
  if (updated->restart_failure) {
    platform::write_stderr_line(restart_failure_line(*updated->restart_failure));
    return 1;
  }
  return 0;
}

}  // namespace vellomar
