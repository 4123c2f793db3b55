#include "support/launcher_window.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

namespace vellomar::testing {

WindowGeometry wait_for_launcher_window(const VirtualDisplay& display, BackgroundProgram& program) {
  using namespace std::chrono_literals;
  std::optional<WindowGeometry> window = display.wait_for_window("Vellomar Launcher", 30s);
  if (window) return *window;
  std::optional<int> status = program.wait_for_exit(1s);
  std::string what = "the window did not appear; the launcher ";
  what += status ? "ended with status " + std::to_string(*status) : "still runs";
  what += program.lines().empty() ? ", without error output" : ", its error output:";
  for (const std::string& line : program.lines())
    what += "\n  " + line;
  throw std::runtime_error(what);
}

}  // namespace vellomar::testing
