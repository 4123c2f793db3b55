/*
 * Reads up to a given count of bytes from the start of a POSIX file, filling a buffer of that size
 * across partial reads and retrying after signals.
 */
#include "platform/file_start.h"

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

#include "platform/descriptor_io.h"
#include "platform/os_error.h"

namespace vellomar::platform {

Result<std::string> read_file_start(const std::filesystem::path& path, size_t count) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return fail(last_os_error_text());
  ClosedOnExit closer{descriptor};
  std::string start(count, '\0');
  size_t filled = 0;
  while (filled < count) {
    ssize_t read = ::read(descriptor, start.data() + filled, count - filled);
    if (read < 0) {
      if (errno == EINTR) continue;
      return fail(last_os_error_text());
    }
    if (read == 0) break;
    filled += static_cast<size_t>(read);
  }
  // Shrinks to what was read: asking for 8 bytes of a 5-byte file gives 5.
  start.resize(filled);
  return start;
}

}  // namespace vellomar::platform
