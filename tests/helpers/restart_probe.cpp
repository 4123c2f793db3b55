// Stands in for a launcher that has just replaced itself: it restarts the program named in
// VELLOMAR_PROBE_TARGET with its own arguments, as the launcher does, and exits.

#include "platform/process.h"
#include "updater/launcher_restart.h"

// The tests also run the probe with /proc hidden, where LeakSanitizer cannot look at the
// process's threads when it exits and would end it with an error of its own. (Read by
// sanitizer builds only; the probe allocates nothing worth checking.)
extern "C" const char* __lsan_default_options() {
  return "detect_leaks=0";
}

int main() {
  std::optional<std::string> target =
      vellomar::platform::environment_variable("VELLOMAR_PROBE_TARGET");
  if (!target) return 2;
  // Like the window's restart, the probe itself says nothing about a failed start.
  (void)vellomar::restart_launcher(*target);
  return 0;
}
