#include "platform/hard_links.h"

#include <cerrno>
#include <random>

#include <unistd.h>

#include "platform/os_error.h"
#include "platform/temporary_names.h"

namespace vellomar::platform {

Result<std::filesystem::path> link_beside(const std::filesystem::path& existing,
                                          const std::filesystem::path& target) {
  thread_local std::mt19937_64 random_names{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path name = temporary_path_for(target, random_names());
    if (::link(existing.c_str(), name.c_str()) == 0) return name;
    if (errno != EEXIST) return fail(last_os_error_text());
  }
  return fail(os_error_text(EEXIST));
}

}  // namespace vellomar::platform
