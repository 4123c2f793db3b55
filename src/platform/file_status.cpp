/*
 * Answers questions about file system entries on POSIX systems. stat follows links and serves
 * every call but entry_exists, which uses lstat and does not follow them. An entry that is neither
 * a regular file nor a folder stays Kind::Other.
 */
#include "platform/file_status.h"

#include <sys/stat.h>

#include "platform/os_error.h"

namespace vellomar::platform {

Result<FileStatus> file_status(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail(last_os_error_text());
  FileStatus status;
  if (S_ISREG(info.st_mode)) {
    status.kind = FileStatus::Kind::Regular;
  } else if (S_ISDIR(info.st_mode)) {
    status.kind = FileStatus::Kind::Directory;
  }
  status.size = static_cast<uint64_t>(info.st_size);
  // Only whole seconds are kept; the nanoseconds in st_mtim are dropped.
  status.last_write = std::chrono::sys_seconds(std::chrono::seconds(info.st_mtim.tv_sec));
  return status;
}

bool is_regular_file(const std::filesystem::path& path) {
  Result<FileStatus> status = file_status(path);
  return status && status->kind == FileStatus::Kind::Regular;
}

bool entry_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;
}

Result<uint64_t> file_system_id(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail(last_os_error_text());
  return static_cast<uint64_t>(info.st_dev);
}

std::filesystem::path name_on_disk(const std::filesystem::path& path) {
  // POSIX names have no short aliases, so the last part of the path is already the name on disk.
  return path.filename();
}

}  // namespace vellomar::platform
