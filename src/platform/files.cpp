/*
 * Reads, writes, replaces, removes and inspects files on POSIX systems. Whole-file writes keep an
 * existing file's mode and go through replace_through_temporary. Replacing renames go through
 * rename_over_program. A file counts as read-only when it has no write bit at all, and that mark
 * is changed through change_mode_of_file_itself, so a link at the name is never followed.
 */
#include "platform/files.h"

#include <cerrno>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/descriptor_io.h"
#include "platform/mode_change.h"
#include "platform/os_error.h"
#include "platform/program_rename.h"
#include "platform/temporary_file.h"

namespace vellomar::platform {

Result<std::string> read_file(const std::filesystem::path& path, uint64_t size_limit) {
  int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) return fail(last_os_error_text());
  std::string contents;
  char buffer[65536];
  while (true) {
    // The check runs before each read, so a file of exactly size_limit bytes passes and one byte
    // more fails.
    if (contents.size() > size_limit) {
      ::close(descriptor);
      return fail("File too large: more than " + std::to_string(size_limit) + " bytes");
    }
    // One byte beyond the limit is enough to know the file is too large.
    uint64_t room = size_limit - contents.size();
    // With a limit of 100 and 100 bytes read, room is 0 and one byte is asked for: any byte read
    // brings the size to 101 and fails the next check.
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

Result<void> write_file_atomic(const std::filesystem::path& path, std::string_view bytes,
                               FailureNaming naming) {
  // An existing file keeps its mode.
  Result<std::optional<mode_t>> kept_mode = replaceable_target_mode(path);
  if (!kept_mode) return fail(named_as(naming, kept_mode.error(), path));
  return replace_through_temporary(
      path, *kept_mode, [&](int descriptor) { return write_to_descriptor(descriptor, bytes); },
      naming);
}

Result<void> rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
  // A read-only target is refused with the system's access-denied text, since a POSIX rename would
  // replace it without asking; a folder target is left to the rename.
  if (is_read_only(to) && !platform::is_directory(to)) return fail(os_error_text(EACCES));
  return rename_over_program(from, to);
}

Result<void> replace_read_only_file(const std::filesystem::path& from,
                                    const std::filesystem::path& to) {
  // A new file marked through its writer's handle needs no change through its name.
  if (!is_read_only(from)) {
    if (Result<void> marked = set_read_only(from, true); !marked) return marked;
  }
  // A POSIX rename asks nothing of the file it replaces, its mode included.
  return rename_over_program(from, to);
}

// Nothing to restore on POSIX systems: replace_read_only_file never changes the target's mode.
void restore_read_only_mark_after_kill(const std::filesystem::path&, const std::filesystem::path&) {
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
  return ::lstat(path.c_str(), &info) == 0 && !S_ISLNK(info.st_mode) &&
         (info.st_mode & kAnyWriteBit) == 0;
}

Result<void> set_read_only(const std::filesystem::path& path, bool read_only) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return fail(last_os_error_text());
  mode_t mode = info.st_mode & 07777;
  // Making a file read-only clears every write bit, while making it writable adds only the
  // owner's: 0444 becomes 0644, not 0666.
  mode = read_only ? (mode & ~kAnyWriteBit) : (mode | S_IWUSR);
  return change_mode_of_file_itself(path, mode);
}

}  // namespace vellomar::platform
