#pragma once

#include <string_view>

namespace vellomar::platform {

// One line on standard output / standard error, ending in LF, in the display form (bytes that
// are not UTF-8 show as U+FFFD). A closed or missing stream drops the line silently: the
// launcher is often started without any console attached.
void write_stdout_line(std::string_view text);
void write_stderr_line(std::string_view text);

// Process-wide set-up done once at the entry point: writes to a closed pipe must fail
// quietly instead of killing the process, and a missing standard stream is given the null
// device so that its lines are dropped.
void prepare_process();

}  // namespace vellomar::platform
