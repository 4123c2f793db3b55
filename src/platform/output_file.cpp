/*
 * POSIX side of OutputFile, built on one descriptor where -1 means closed or moved from. create
 * loops over unlink, an exclusive open and taking the identity; every other method checks the
 * descriptor first, failing with EBADF's text, then works through it rather than through the name.
 */
#include "platform/output_file.h"

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/descriptor_io.h"
#include "platform/durable_storage.h"
#include "platform/name_race_seam.h"
#include "platform/os_error.h"

namespace vellomar::platform {

Result<OutputFile> OutputFile::create(const std::filesystem::path& path,
                                      uint32_t new_file_permissions) {
  // Only the nine permission bits are passed on, and the process's creation mask then clears more,
  // so 0666 with a mask of 022 gives 0644.
  mode_t mode = static_cast<mode_t>(new_file_permissions & 0777u);
  for (int attempt = 0; attempt < kCreationAttempts; ++attempt) {
    // Whatever is at the name goes: a link there is removed, never followed, and a hard link
    // to a file elsewhere never gets these bytes.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail(last_os_error_text());
    note_name_about_to_be_used(path);
    int descriptor = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (descriptor < 0) {
      if (errno != EEXIST) return fail(last_os_error_text());
      // Something created the name between the unlink and the open: it is removed again on the
      // next try, up to kCreationAttempts tries in all.
      continue;
    }
    Result<FileIdentity> identity = identity_of_descriptor(descriptor);
    if (!identity) {
      ::unlink(path.c_str());
      ::close(descriptor);
      return fail(identity.error());
    }
    return OutputFile(descriptor, path, *identity);
  }
  return fail(name_taken_again_text(os_error_text(EEXIST)));
}

// The moved-from object keeps -1, so its destructor and close do nothing.
OutputFile::OutputFile(OutputFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)),
      path_(std::move(other.path_)),
      identity_(other.identity_) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    path_ = std::move(other.path_);
    identity_ = other.identity_;
  }
  return *this;
}

OutputFile::~OutputFile() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

Result<void> OutputFile::write_all(std::string_view bytes) {
  if (descriptor_ < 0) return fail(os_error_text(EBADF));
  return write_to_descriptor(descriptor_, bytes);
}

Result<void> OutputFile::flush_to_disk() {
  if (descriptor_ < 0) return fail(os_error_text(EBADF));
  if (::fsync(descriptor_) != 0) return fail(last_os_error_text());
  note_durable_step(DurableStep::kFileFlushed, path_);
  return {};
}

Result<void> OutputFile::set_permissions(uint32_t permissions) {
  if (descriptor_ < 0) return fail(os_error_text(EBADF));
  // Here 07777 also keeps the setuid, setgid and sticky bits, which create's 0777 drops.
  if (::fchmod(descriptor_, static_cast<mode_t>(permissions & 07777)) != 0)
    return fail(last_os_error_text());
  return {};
}

Result<std::string> OutputFile::read_start(size_t count) {
  if (descriptor_ < 0) return fail(os_error_text(EBADF));
  std::string start(count, '\0');
  size_t have = 0;
  // pread names its offset on each call and leaves the descriptor's own offset where writes put
  // it; EINTR retries, and end of file stops early with fewer bytes.
  while (have < count) {
    ssize_t read =
        ::pread(descriptor_, start.data() + have, count - have, static_cast<off_t>(have));
    if (read < 0) {
      if (errno == EINTR) continue;
      return fail(last_os_error_text());
    }
    if (read == 0) break;
    have += static_cast<size_t>(read);
  }
  start.resize(have);
  return start;
}

Result<void> OutputFile::close() {
  if (descriptor_ < 0) return {};
  // The descriptor is marked closed before the call, so a failed close is not retried and the
  // destructor does not close it again.
  int descriptor = std::exchange(descriptor_, -1);
  if (::close(descriptor) != 0) return fail(last_os_error_text());
  return {};
}

}  // namespace vellomar::platform
