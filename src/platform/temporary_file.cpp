#include "platform/temporary_file.h"

#include <cerrno>
#include <random>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/durable_storage.h"
#include "platform/os_error.h"
#include "platform/temporary_names.h"

namespace vellomar::platform {
namespace {

struct TemporaryFile {
  int descriptor = -1;  // open for writing
  std::filesystem::path name;
};

// The file is created with mode 0666 so that the kernel applies the process's file-creation
// mask; finding the mask out ourselves would mean setting it for a moment, and every file
// another thread creates in that moment would be open to all.
Result<TemporaryFile> create_file_beside(const std::filesystem::path& target) {
  thread_local std::mt19937_64 random_names{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path name = temporary_path_for(target, random_names());
    int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0) return TemporaryFile{descriptor, std::move(name)};
    if (errno != EEXIST) return fail(last_os_error_text());
  }
  return fail(os_error_text(EEXIST));
}

}  // namespace

Result<std::optional<mode_t>> replaceable_target_mode(const std::filesystem::path& target) {
  struct stat existing {};
  if (::stat(target.c_str(), &existing) != 0) return std::optional<mode_t>{};
  if (S_ISDIR(existing.st_mode)) return fail(os_error_text(EISDIR));
  // Permission bits, not access(): a read-only file stays protected even for root.
  if ((existing.st_mode & kAnyWriteBit) == 0) return fail(os_error_text(EACCES));
  return std::optional<mode_t>{existing.st_mode & 07777};
}

Result<void> replace_through_temporary(const std::filesystem::path& target,
                                       std::optional<mode_t> mode,
                                       const std::function<Result<void>(int descriptor)>& fill) {
  Result<TemporaryFile> created = create_file_beside(target);
  if (!created) return fail(created.error());
  int descriptor = created->descriptor;
  const std::filesystem::path& temporary = created->name;

  auto abandon = [&](std::string error) -> Result<void> {
    if (descriptor >= 0) ::close(descriptor);
    ::unlink(temporary.c_str());
    return fail(std::move(error));
  };
  // The mode first, so that a private file's bytes are never readable by others on the way.
  if (mode && ::fchmod(descriptor, *mode) != 0) return abandon(last_os_error_text());
  if (Result<void> filled = fill(descriptor); !filled) return abandon(filled.error());
  // The bytes reach the disk before the rename and the rename before the caller hears of it:
  // a power cut then leaves the old file or the whole new one, never an empty one.
  if (::fsync(descriptor) != 0) return abandon(last_os_error_text());
  note_durable_step(DurableStep::kFileFlushed, temporary);
  if (::close(std::exchange(descriptor, -1)) != 0) return abandon(last_os_error_text());
  if (::rename(temporary.c_str(), target.c_str()) != 0) return abandon(last_os_error_text());
  note_durable_step(DurableStep::kRenamed, temporary, target);
  remove_leftover_temporaries(target);
  return flush_folder(target.parent_path());
}

}  // namespace vellomar::platform
