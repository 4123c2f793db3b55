/*
 * Copies a file on POSIX systems. It first checks that the target can be replaced, then opens the
 * source. It hands replace_through_temporary a callback that streams the source into the temporary
 * descriptor it supplies, together with the source's permission bits as the new file's mode.
 */
#include "platform/file_copy.h"

#include <cerrno>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/descriptor_io.h"
#include "platform/os_error.h"
#include "platform/temporary_file.h"

namespace vellomar::platform {
namespace {

// Streams every byte of `source` into `target`.
Result<void> copy_bytes(int source, int target) {
  char buffer[65536];
  while (true) {
    ssize_t count = ::read(source, buffer, sizeof buffer);
    if (count < 0) {
      // A read cut short by a signal is retried, not taken as an error.
      if (errno == EINTR) continue;
      return fail(last_os_error_text());
    }
    // A read of zero bytes is end of file, the only way this loop ends without failing.
    if (count == 0) return {};
    Result<void> written =
        write_to_descriptor(target, std::string_view(buffer, static_cast<size_t>(count)));
    if (!written) return written;
  }
}

}  // namespace

Result<void> copy_file_atomic(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (Result<std::optional<mode_t>> target = replaceable_target_mode(to); !target)
    return fail(target.error());

  int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return fail(last_os_error_text());
  // Closes the source on every return below, including after the copy has run.
  ClosedOnExit source_closer{source};
  struct stat source_info {};
  if (::fstat(source, &source_info) != 0) return fail(last_os_error_text());

  // The copy takes the source's mode.
  return replace_through_temporary(to, source_info.st_mode & 07777,
                                   [&](int temporary) { return copy_bytes(source, temporary); });
}

}  // namespace vellomar::platform
