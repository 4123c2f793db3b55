#pragma once

#include <functional>
#include <string>

namespace vellomar::testing {

// Runs `work` in a forked child that, when this process is root, first drops to the nobody
// user so that file permissions apply to it; gives back the text `work` returned.
std::string run_without_privileges(const std::function<std::string()>& work);

}  // namespace vellomar::testing
