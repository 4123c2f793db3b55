#pragma once

// Starting a Windows program from the Windows side of the test helpers.

#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace vellomar::testing {

// Starts `program` with `args`, the options' folder and environment, and the given standard
// handles, which must be inheritable (a null output handle leaves that stream closed). Gives
// the process; its hProcess is null when it could not be started (GetLastError says why).
PROCESS_INFORMATION start_windows_program(const std::filesystem::path& program,
                                          const std::vector<std::string>& args,
                                          const RunOptions& options, HANDLE input, HANDLE output,
                                          HANDLE error);

}  // namespace vellomar::testing
