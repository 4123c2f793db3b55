#include "platform/local_time.h"

#include <ctime>

namespace vellomar::platform {

std::optional<std::string> local_time_text(std::chrono::sys_seconds moment, const char* pattern) {
  std::time_t seconds = static_cast<std::time_t>(moment.time_since_epoch().count());
  std::tm local{};
#if defined(_WIN32)
  ::_tzset();
  if (::localtime_s(&local, &seconds) != 0) return std::nullopt;
#else
  // localtime_r does not promise to look at TZ again; tzset makes a changed zone count.
  ::tzset();
  if (::localtime_r(&seconds, &local) == nullptr) return std::nullopt;
#endif
  char buffer[128];
  size_t length = std::strftime(buffer, sizeof buffer, pattern, &local);
  if (length == 0) return std::nullopt;
  return std::string(buffer, length);
}

}  // namespace vellomar::platform
