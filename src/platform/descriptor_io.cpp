/*
 * Writes every byte to a descriptor, looping over partial writes and retrying on EINTR. Any other
 * error returns the OS error text, possibly after part of the data was already written.
 */
#include "platform/descriptor_io.h"

#include <cerrno>

#include <unistd.h>

#include "platform/os_error.h"

namespace vellomar::platform {

Result<void> write_to_descriptor(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(last_os_error_text());
    }
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

}  // namespace vellomar::platform
