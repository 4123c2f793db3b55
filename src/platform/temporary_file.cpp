#include "platform/temporary_file.h"

#include <cerrno>
#include <random>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/descriptor_io.h"
#include "platform/durable_storage.h"
#include "platform/file_identity.h"
#include "platform/os_error.h"
#include "platform/temporary_names.h"

namespace vellomar::platform {
namespace {

struct TemporaryFile {
  int descriptor = -1;  // open for writing, and locked
  std::filesystem::path name;
};

// Waits out a cleaner that holds the lock for a moment. Where the file system has no locks,
// no cleaner can take one either and every temporary file stays.
void lock_exclusively(int descriptor) {
  while (::flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {
  }
}

// The file is created with mode 0666 so that the kernel applies the process's file-creation
// mask; finding the mask out ourselves would mean setting it for a moment, and every file
// another thread creates in that moment would be open to all. It is locked from its first
// moment until after its rename: the lock tells the cleaner of another save that its writer
// is at work.
Result<TemporaryFile> create_file_beside(const std::filesystem::path& target) {
  thread_local std::mt19937_64 random_names{std::random_device{}()};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path name = temporary_path_for(target, random_names());
    int descriptor = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0) {
      if (errno != EEXIST) return fail(last_os_error_text());
      continue;
    }
    lock_exclusively(descriptor);
    // A cleaner that locked the new file first took it for a leftover and removed its name:
    // start again under another one.
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
      std::string error = last_os_error_text();
      ::unlink(name.c_str());
      ::close(descriptor);
      return fail(error);
    }
    if (info.st_nlink > 0) return TemporaryFile{descriptor, std::move(name)};
    ::close(descriptor);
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
                                       const std::function<Result<void>(int descriptor)>& fill,
                                       FailureNaming naming) {
  Result<TemporaryFile> created = create_file_beside(target);
  if (!created) return fail(named_as(naming, created.error(), target));
  int descriptor = created->descriptor;
  const std::filesystem::path& temporary = created->name;

  auto abandon = [&](std::string_view error) -> Result<void> {
    ::unlink(temporary.c_str());
    ::close(descriptor);
    return fail(named_as(naming, error, target));
  };
  // The mode first, so that a private file's bytes are never readable by others on the way.
  if (mode && ::fchmod(descriptor, *mode) != 0) return abandon(last_os_error_text());
  if (Result<void> filled = fill(descriptor); !filled) return abandon(filled.error());
  // The bytes reach the disk before the rename and the rename before the caller hears of it:
  // a power cut then leaves the old file or the whole new one, never an empty one.
  if (::fsync(descriptor) != 0) return abandon(last_os_error_text());
  note_durable_step(DurableStep::kFileFlushed, temporary);
  // Another program may have put a file at the temporary name meanwhile (a hard link to a file
  // elsewhere): that one must not become the target. A replaced name is not the writer's to
  // remove.
  Result<FileIdentity> written = identity_of_descriptor(descriptor);
  if (!written) return abandon(written.error());
  if (Result<void> same = check_name_holds(temporary, *written); !same) {
    ::close(descriptor);
    return same;
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) return abandon(last_os_error_text());
  note_durable_step(DurableStep::kRenamed, temporary, target);
  // Only now may the lock go. The bytes are on disk already: a failing close has nothing to
  // add.
  ::close(descriptor);
  remove_leftover_temporaries(target);
  return flush_folder(target.parent_path());
}

void remove_if_abandoned(const std::filesystem::path& leftover) {
  int descriptor = ::open(leftover.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return;
  ClosedOnExit closer{descriptor};
  if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) return;  // its writer is at work
  // Only the file whose lock is held goes, should its writer have renamed it meanwhile.
  struct stat held {};
  struct stat named {};
  if (::fstat(descriptor, &held) != 0 || ::lstat(leftover.c_str(), &named) != 0 ||
      held.st_dev != named.st_dev || held.st_ino != named.st_ino)
    return;
  ::unlink(leftover.c_str());
}

}  // namespace vellomar::platform
