#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace vellomar::platform {

// The moment in the machine's current time zone (its daylight-saving rule included),
// formatted by a strftime pattern such as "%Y-%m-%d %H:%M". Nothing when the system cannot
// convert the moment to local time.
std::optional<std::string> local_time_text(std::chrono::sys_seconds moment, const char* pattern);

}  // namespace vellomar::platform
