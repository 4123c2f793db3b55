#pragma once

#include <string>
#include <system_error>

namespace vellomar::platform {

// "<the system's message> (os error N)", the one way an operating-system error is shown.
std::string os_error_text(int code);

// The same for the calling thread's last error (errno here).
std::string last_os_error_text();

// The same for an error code coming out of the standard library's file system calls.
std::string os_error_text(const std::error_code& error);

}  // namespace vellomar::platform
