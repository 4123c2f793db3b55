#include "main/run_modes.h"

namespace vellomar {

int run_update_report_mode(const StartContext&) {
  return report_mode_unavailable("The update report (--check-update)");
}

}  // namespace vellomar
