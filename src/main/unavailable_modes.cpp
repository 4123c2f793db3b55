#include <string>

#include "main/run_modes.h"
#include "platform/console.h"

namespace vellomar {

int report_mode_unavailable(std::string_view what) {
  platform::write_stderr_line(std::string(what) + " is not available in this build");
  return 1;
}

int run_update_report_mode(const StartContext&) {
  return report_mode_unavailable("The update report (--check-update)");
}

int run_update_only_mode(const StartContext&) {
  return report_mode_unavailable("Updating (--update-only)");
}

int boot_game_directly(const StartContext&, bool) {
  return report_mode_unavailable("The direct boot (--skip-launcher)");
}

int run_launcher_window(const StartContext&, bool) {
  return report_mode_unavailable("The launcher window");
}

}  // namespace vellomar
