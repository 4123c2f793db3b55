/*
 * Reports on standard error that a mode is missing from this build and returns exit status 1.
 */
#include <string>

#include "main/run_modes.h"
#include "platform/console.h"

namespace vellomar {

int report_mode_unavailable(std::string_view what) {
  platform::write_stderr_line(std::string(what) + " is not available in this build");
  return 1;
}

}  // namespace vellomar
