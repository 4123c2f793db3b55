#include "updater/launcher_restart.h"

#include <string>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/process.h"

namespace vellomar {

Result<void> restart_launcher(const std::filesystem::path& exe_path) {
  // Without its own arguments the new launcher would pick another mode (the window instead of
  // a direct boot), so it is not started at all when they cannot be read.
  Result<std::vector<std::string>> arguments = platform::current_process_arguments();
  if (!arguments) return fail(arguments.error());
  platform::ProcessSpec process;
  process.program = exe_path;
  process.arguments = std::move(*arguments);
  return platform::start_process_detached(process);
}

}  // namespace vellomar
