#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/result.h"

namespace vellomar::platform {

struct ProcessSpec {
  std::filesystem::path program;
  // Each entry is passed as exactly one argument, empty ones and ones with spaces included.
  std::vector<std::string> arguments;
  // Empty: the launcher's own current folder.
  std::filesystem::path working_dir;
  // Set on top of the launcher's own environment, replacing variables of the same name.
  std::vector<std::pair<std::string, std::string>> environment_additions;
};

// Starts the process and waits for it; gives its exit status (128 + signal when killed).
Result<int> run_process_and_wait(const ProcessSpec& process);

// Starts the process without waiting; it is reaped in the background so no zombie stays.
Result<void> start_process_detached(const ProcessSpec& process);

// A variable of the launcher's own environment, as raw bytes.
std::optional<std::string> environment_variable(const std::string& name);

}  // namespace vellomar::platform
