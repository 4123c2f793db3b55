/*
 * Puts written files and folder entries on stable storage on POSIX systems. Each public call
 * reopens the named file or folder read-only and runs fsync or syncfs on that descriptor through
 * flush_opened, which then closes it. Only when that succeeds is the step reported to any watcher
 * through note_durable_step. An empty folder path means the current folder.
 */
#include "platform/durable_storage.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/os_error.h"
#include "platform/utf8_path.h"

namespace vellomar::platform {
namespace {

std::filesystem::path folder_or_current(const std::filesystem::path& folder) {
  return folder.empty() ? std::filesystem::path(".") : folder;
}

std::string flush_failure(const std::filesystem::path& path, const std::string& error) {
  return "Cannot flush " + utf8_from_path(path) + " to disk: " + error;
}

// Opens `path` with `flags`, runs `flush` on the descriptor and closes it.
Result<void> flush_opened(const std::filesystem::path& path, int flags, int (*flush)(int)) {
  int descriptor = ::open(path.c_str(), flags | O_CLOEXEC);
  if (descriptor < 0) return fail(flush_failure(path, last_os_error_text()));
  if (flush(descriptor) != 0) {
    // The error text is taken before the close, since close may set the system's last error again
    // and hide the flush's own cause.
    std::string error = last_os_error_text();
    ::close(descriptor);
    return fail(flush_failure(path, error));
  }
  // A failing close counts as a failed flush too.
  if (::close(descriptor) != 0) return fail(flush_failure(path, last_os_error_text()));
  return {};
}

}  // namespace

Result<void> flush_file(const std::filesystem::path& path) {
  // O_NOFOLLOW makes a symbolic link at the name fail the open, rather than flushing the file it
  // points to.
  if (Result<void> flushed = flush_opened(path, O_RDONLY | O_NOFOLLOW, ::fsync); !flushed)
    return flushed;
  note_durable_step(DurableStep::kFileFlushed, path);
  return {};
}

Result<void> flush_folder(const std::filesystem::path& folder) {
  std::filesystem::path path = folder_or_current(folder);
  if (Result<void> flushed = flush_opened(path, O_RDONLY | O_DIRECTORY, ::fsync); !flushed)
    return flushed;
  note_durable_step(DurableStep::kFolderFlushed, path);
  return {};
}

Result<void> flush_file_system(const std::filesystem::path& folder) {
  std::filesystem::path path = folder_or_current(folder);
  if (Result<void> flushed = flush_opened(path, O_RDONLY | O_DIRECTORY, ::syncfs); !flushed)
    return flushed;
  note_durable_step(DurableStep::kFileSystemFlushed, path);
  return {};
}

}  // namespace vellomar::platform
