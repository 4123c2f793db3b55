#include "platform/output_file.h"

#include <cerrno>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "platform/descriptor_io.h"
#include "platform/durable_storage.h"
#include "platform/name_race_seam.h"
#include "platform/os_error.h"

namespace vellomar::platform {

Result<OutputFile> OutputFile::create(const std::filesystem::path& path,
                                      uint32_t new_file_permissions) {
  mode_t mode = static_cast<mode_t>(new_file_permissions & 0777u);
  for (int attempt = 0; attempt < kCreationAttempts; ++attempt) {
    // Whatever is at the name goes: a link there is removed, never followed, and a hard link
    // to a file elsewhere never gets these bytes.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return fail(last_os_error_text());
    note_name_about_to_be_used(path);
    int descriptor =
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (descriptor >= 0) return OutputFile(descriptor, path);
    if (errno != EEXIST) return fail(last_os_error_text());
  }
  return fail(name_taken_again_text(os_error_text(EEXIST)));
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)), path_(std::move(other.path_)) {}

OutputFile& OutputFile::operator=(OutputFile&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
    path_ = std::move(other.path_);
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

Result<void> OutputFile::close() {
  if (descriptor_ < 0) return {};
  int descriptor = std::exchange(descriptor_, -1);
  if (::close(descriptor) != 0) return fail(last_os_error_text());
  return {};
}

}  // namespace vellomar::platform
