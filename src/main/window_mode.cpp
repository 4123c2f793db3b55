#include "main/run_modes.h"

namespace vellomar {

int run_launcher_window(const StartContext&, bool) {
  return report_mode_unavailable("The launcher window");
}

}  // namespace vellomar
