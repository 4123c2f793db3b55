#include "platform/temporary_file.h"

#include <cerrno>
#include <cstdio>
#include <random>

#include <fcntl.h>

#include "platform/os_error.h"

namespace vellomar::platform {

// The file is created with mode 0666 so that the kernel applies the process's file-creation
// mask; finding the mask out ourselves would mean setting it for a moment, and every file
// another thread creates in that moment would be open to all.
Result<TemporaryFile> create_file_beside(const std::filesystem::path& target) {
  thread_local std::mt19937_64 random_names{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[17];
    std::snprintf(suffix, sizeof suffix, "%016llx",
                  static_cast<unsigned long long>(random_names()));
    std::filesystem::path name =
        target.parent_path() / ("." + target.filename().native() + "." + suffix);
    int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) return TemporaryFile{descriptor, std::move(name)};
    if (errno != EEXIST) return fail(last_os_error_text());
  }
  return fail(os_error_text(EEXIST));
}

}  // namespace vellomar::platform
