/*
 * Writes a file through a POSIX descriptor owned by StreamedFileWriter: create() opens it
 * truncated, write() loops until all bytes are out, and close() releases it and reports the
 * result. A moved-from or closed writer holds -1, which write() and close() refuse with EBADF and
 * the destructor skips.
 */
#include "platform/streamed_file_writer.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

#include "platform/os_error.h"

namespace vellomar::platform {

Result<StreamedFileWriter> StreamedFileWriter::create(const std::filesystem::path& path) {
  int descriptor;
  do {
    // The open is retried on EINTR; mode 0666 is reduced by the process's file-creation mask.
    descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return fail(last_os_error_text());
  return StreamedFileWriter(descriptor);
}

StreamedFileWriter::StreamedFileWriter(StreamedFileWriter&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

StreamedFileWriter& StreamedFileWriter::operator=(StreamedFileWriter&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

StreamedFileWriter::~StreamedFileWriter() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

Result<void> StreamedFileWriter::write(std::string_view bytes) {
  if (descriptor_ < 0) return fail(os_error_text(EBADF));
  while (!bytes.empty()) {
    ssize_t written = ::write(descriptor_, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return fail(last_os_error_text());
    }
    // A partial write leaves the rest for the next round: 10 bytes with 6 written go on with 4.
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

Result<void> StreamedFileWriter::close() {
  if (descriptor_ < 0) return fail(os_error_text(EBADF));
  int descriptor = std::exchange(descriptor_, -1);
  // After close() fails the descriptor is gone all the same; retrying could close another.
  if (::close(descriptor) != 0) return fail(last_os_error_text());
  return {};
}

}  // namespace vellomar::platform
