#pragma once

#include <string>
#include <vector>

namespace vellomar {

// The program: runs exactly one mode and gives the process exit status.
int launcher_main(const std::vector<std::string>& arguments);

// The usage text printed by --help, one entry a line.
std::vector<std::string> usage_lines();

}  // namespace vellomar
