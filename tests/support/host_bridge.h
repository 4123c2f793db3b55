#pragma once

// The Windows tests' way to the Linux programs they need (see host_bridge.py).

#include <string>
#include <vector>

#include "support/test_support.h"

namespace vellomar::testing {

// Runs a Linux program to its end in `cwd` (a Unix path; empty: the bridge's own folder).
ProgramRun run_host_program(const std::vector<std::string>& argv, const std::string& cwd);

// Starts a Linux program in the background and gives its id and first line of output.
struct HostProgram {
  int id = 0;
  std::string first_line;
};
HostProgram start_host_program(const std::vector<std::string>& argv);

// Stops a program started above and waits until it has ended.
void stop_host_program(int id);

}  // namespace vellomar::testing
