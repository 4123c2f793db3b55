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

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

// Closes the descriptor when the copy leaves, whichever way.
struct ClosedOnExit {
  int descriptor;
  ~ClosedOnExit() { ::close(descriptor); }
};

// Streams every byte of `source` into `target`.
Result<void> copy_bytes(int source, int target) {
  char buffer[65536];
  while (true) {
    ssize_t count = ::read(source, buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return fail(last_os_error_text());
    }
    if (count == 0) return {};
    Result<void> written =
        write_to_descriptor(target, std::string_view(buffer, static_cast<size_t>(count)));
    if (!written) return written;
  }
}

}  // namespace

Result<void> copy_file_atomic(const std::filesystem::path& from, const std::filesystem::path& to) {
  struct stat existing {};
  if (::stat(to.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return fail(os_error_text(EISDIR));
    // Permission bits, not access(): a read-only file stays protected even for root.
    if ((existing.st_mode & kAnyWriteBit) == 0) return fail(os_error_text(EACCES));
  }

  int source = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0) return fail(last_os_error_text());
  ClosedOnExit source_closer{source};
  struct stat source_info {};
  if (::fstat(source, &source_info) != 0) return fail(last_os_error_text());

  Result<TemporaryFile> created = create_file_beside(to);
  if (!created) return fail(created.error());
  int temporary = created->descriptor;
  const std::filesystem::path& temporary_name = created->name;

  auto abandon = [&](std::string error) -> Result<void> {
    ::close(temporary);
    ::unlink(temporary_name.c_str());
    return fail(std::move(error));
  };
  // The mode first, so that a private file's bytes are never readable by others on the way.
  if (::fchmod(temporary, source_info.st_mode & 07777) != 0) return abandon(last_os_error_text());
  if (Result<void> copied = copy_bytes(source, temporary); !copied) return abandon(copied.error());
  if (::fsync(temporary) != 0) return abandon(last_os_error_text());
  if (::close(temporary) != 0) {
    std::string error = last_os_error_text();
    ::unlink(temporary_name.c_str());
    return fail(error);
  }
  if (::rename(temporary_name.c_str(), to.c_str()) != 0) {
    std::string error = last_os_error_text();
    ::unlink(temporary_name.c_str());
    return fail(error);
  }
  return {};
}

}  // namespace vellomar::platform
