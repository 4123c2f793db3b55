#include "main/run_modes.h"

namespace vellomar {

int run_update_only_mode(const StartContext&) {
  return report_mode_unavailable("Updating (--update-only)");
}

}  // namespace vellomar
