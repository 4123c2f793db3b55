#include "platform/files.h"

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/descriptor_io.h"
#include "platform/os_error.h"
#include "platform/temporary_file.h"

namespace vellomar::platform {
namespace {

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

}  // namespace

Result<std::string> read_file(const std::filesystem::path& path, uint64_t size_limit) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return fail(last_os_error_text());
  std::string contents;
  char buffer[65536];
  while (true) {
    if (contents.size() > size_limit) {
      ::close(descriptor);
      return fail("File too large: more than " + std::to_string(size_limit) + " bytes");
    }
    // One byte beyond the limit is enough to know the file is too large.
    uint64_t room = size_limit - contents.size();
    size_t wanted = room >= sizeof buffer ? sizeof buffer : static_cast<size_t>(room) + 1;
    ssize_t count = ::read(descriptor, buffer, wanted);
    if (count < 0) {
      if (errno == EINTR) continue;
      std::string error = last_os_error_text();
      ::close(descriptor);
      return fail(error);
    }
    if (count == 0) break;
    contents.append(buffer, static_cast<size_t>(count));
  }
  ::close(descriptor);
  return contents;
}

Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes) {
  std::optional<mode_t> kept_mode;  // an existing file keeps its mode
  struct stat existing {};
  if (::stat(path.c_str(), &existing) == 0) {
    if (S_ISDIR(existing.st_mode)) return fail(os_error_text(EISDIR));
    // Permission bits, not access(): a read-only file stays protected even for root.
    if ((existing.st_mode & kAnyWriteBit) == 0) return fail(os_error_text(EACCES));
    kept_mode = existing.st_mode & 07777;
  }

  Result<TemporaryFile> created = create_file_beside(path);
  if (!created) return fail(created.error());
  int descriptor = created->descriptor;
  std::filesystem::path temporary = created->name;

  auto abandon = [&](std::string error) -> Result<void> {
    ::close(descriptor);
    ::unlink(temporary.c_str());
    return fail(std::move(error));
  };
  // The mode first, so that a private file's bytes are never readable by others on the way.
  if (kept_mode && ::fchmod(descriptor, *kept_mode) != 0) return abandon(last_os_error_text());
  if (Result<void> written = write_to_descriptor(descriptor, bytes); !written)
    return abandon(written.error());
  if (::fsync(descriptor) != 0) return abandon(last_os_error_text());
  if (::close(descriptor) != 0) {
    std::string error = last_os_error_text();
    ::unlink(temporary.c_str());
    return fail(error);
  }
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    std::string error = last_os_error_text();
    ::unlink(temporary.c_str());
    return fail(error);
  }
  return {};
}

Result<void> rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (is_read_only(to) && !platform::is_directory(to)) return fail(os_error_text(EACCES));
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(last_os_error_text());
  return {};
}

Result<void> remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return fail(last_os_error_text());
  return {};
}

bool is_directory(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool path_exists(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

bool is_read_only(const std::filesystem::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && (info.st_mode & kAnyWriteBit) == 0;
}

Result<void> set_read_only(const std::filesystem::path& path, bool read_only) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return fail(last_os_error_text());
  mode_t mode = info.st_mode & 07777;
  mode = read_only ? (mode & ~kAnyWriteBit) : (mode | S_IWUSR);
  if (::chmod(path.c_str(), mode) != 0) return fail(last_os_error_text());
  return {};
}

}  // namespace vellomar::platform
