#include "main/run_modes.h"

namespace vellomar {

int boot_game_directly(const StartContext&, bool) {
  return report_mode_unavailable("The direct boot (--skip-launcher)");
}

}  // namespace vellomar
