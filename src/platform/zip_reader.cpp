#include "platform/zip_reader.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <zip.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "platform/os_error.h"

namespace vellomar::platform {
namespace {

const char* const kPasswordRequired = "unsupported Zip archive: Password required to decrypt file";
const char* const kMethodNotSupported = "unsupported Zip archive: Compression method not supported";

std::string library_text(zip_error_t* error) {
  return zip_error_strerror(error);
}

// The archive-level texts the rest of the program shows, from the library's error codes.
std::string archive_error_text(zip_error_t* error) {
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_NOZIP:
      return "invalid Zip archive: Could not find EOCD";
    case ZIP_ER_READ:
    case ZIP_ER_SEEK:
    case ZIP_ER_TELL:
    case ZIP_ER_EOF:
      return "i/o error";
    case ZIP_ER_COMPNOTSUPP:
      return kMethodNotSupported;
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_NOPASSWD:
    case ZIP_ER_WRONGPASSWD:
      return kPasswordRequired;
    case ZIP_ER_MULTIDISK:
      return "unsupported Zip archive: " + library_text(error);
    case ZIP_ER_MEMORY:
      return library_text(error);
    default:
      return "invalid Zip archive: " + library_text(error);
  }
}

void close_descriptor(int& descriptor) {
  if (descriptor >= 0) ::close(descriptor);
  descriptor = -1;
}

}  // namespace

ZipArchiveFile::ZipArchiveFile(ZipArchiveFile&& other) noexcept
    : descriptor_(std::exchange(other.descriptor_, -1)) {}

ZipArchiveFile& ZipArchiveFile::operator=(ZipArchiveFile&& other) noexcept {
  if (this != &other) {
    close_descriptor(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

ZipArchiveFile::~ZipArchiveFile() {
  close_descriptor(descriptor_);
}

ZipEntryReader::ZipEntryReader(ZipEntryReader&& other) noexcept
    : file_(std::exchange(other.file_, nullptr)),
      size_(other.size_),
      delivered_(other.delivered_),
      deflated_(other.deflated_) {}

ZipEntryReader& ZipEntryReader::operator=(ZipEntryReader&& other) noexcept {
  if (this != &other) {
    if (file_ != nullptr) zip_fclose(file_);
    file_ = std::exchange(other.file_, nullptr);
    size_ = other.size_;
    delivered_ = other.delivered_;
    deflated_ = other.deflated_;
  }
  return *this;
}

ZipEntryReader::~ZipEntryReader() {
  if (file_ != nullptr) zip_fclose(file_);
}

Result<size_t> ZipEntryReader::read(std::span<char> buffer) {
  zip_int64_t count = zip_fread(file_, buffer.data(), buffer.size());
  if (count >= 0) {
    delivered_ += static_cast<uint64_t>(count);
    return static_cast<size_t>(count);
  }
  zip_error_t* error = zip_file_get_error(file_);
  switch (zip_error_code_zip(error)) {
    case ZIP_ER_CRC:
      // A deflate stream that stops before the announced size also ends in a checksum
      // mismatch; name the real fault.
      if (deflated_ && delivered_ < size_) return fail("incomplete deflate stream");
      return fail("Invalid checksum");
    case ZIP_ER_ZLIB:
    case ZIP_ER_COMPRESSED_DATA:
      return fail("corrupt deflate stream");
    default:
      return fail(archive_error_text(error));
  }
}

ZipArchive::ZipArchive(ZipArchive&& other) noexcept
    : archive_(std::exchange(other.archive_, nullptr)) {}

ZipArchive& ZipArchive::operator=(ZipArchive&& other) noexcept {
  if (this != &other) {
    if (archive_ != nullptr) zip_discard(archive_);
    archive_ = std::exchange(other.archive_, nullptr);
  }
  return *this;
}

ZipArchive::~ZipArchive() {
  // Opened read-only: discarding closes the file without writing anything.
  if (archive_ != nullptr) zip_discard(archive_);
}

uint64_t ZipArchive::entry_count() const {
  zip_int64_t count = zip_get_num_entries(archive_, 0);
  return count < 0 ? 0 : static_cast<uint64_t>(count);
}

std::optional<uint32_t> ZipArchive::entry_unix_permissions(uint64_t index) const {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive_, index, 0, &system, &attributes) != 0)
    return std::nullopt;
  // Unix keeps the file's st_mode in the upper half; a writer that left it empty recorded none.
  uint32_t mode = attributes >> 16;
  if (system != ZIP_OPSYS_UNIX || mode == 0) return std::nullopt;
  return mode & 0777u;
}

Result<std::string> ZipArchive::entry_name(uint64_t index) const {
  const char* name = zip_get_name(archive_, index, ZIP_FL_ENC_RAW);
  if (name == nullptr) return fail(archive_error_text(zip_get_error(archive_)));
  return std::string(name);
}

Result<ZipEntryReader> ZipArchive::open_entry(uint64_t index) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_, index, ZIP_FL_ENC_RAW, &stat) != 0) {
    return fail(archive_error_text(zip_get_error(archive_)));
  }
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE) {
    return fail(kPasswordRequired);
  }
  // The library would also unpack bzip2 and others; the runtime archives use stored and
  // deflated entries only, and anything else is treated as an archive we do not support.
  bool deflated = stat.comp_method == ZIP_CM_DEFLATE;
  if ((stat.valid & ZIP_STAT_COMP_METHOD) == 0 || (!deflated && stat.comp_method != ZIP_CM_STORE)) {
    return fail(kMethodNotSupported);
  }
  zip_file_t* file = zip_fopen_index(archive_, index, 0);
  if (file == nullptr) return fail(archive_error_text(zip_get_error(archive_)));
  uint64_t size = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
  return ZipEntryReader(file, size, deflated);
}

#if defined(_WIN32)
// Opened through the wide-character call so that any folder name works, then handed to the C
// runtime as a descriptor, which is what the archive library reads from.
Result<ZipArchiveFile> open_zip_file(const std::filesystem::path& path) {
  HANDLE handle =
      ::CreateFileW(path.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return fail(last_os_error_text());
  int descriptor = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (descriptor < 0) {
    ::CloseHandle(handle);
    return fail(os_error_text(ERROR_TOO_MANY_OPEN_FILES));
  }
  return ZipArchiveFile(descriptor);
}
#else
Result<ZipArchiveFile> open_zip_file(const std::filesystem::path& path) {
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return fail(last_os_error_text());
  return ZipArchiveFile(descriptor);
}
#endif

Result<ZipArchive> read_zip_directory(ZipArchiveFile file) {
  int code = 0;
  zip_t* archive = zip_fdopen(file.descriptor_, ZIP_RDONLY, &code);
  if (archive == nullptr) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = archive_error_text(&error);
    zip_error_fini(&error);
    return fail(text);
  }
  // The library owns the descriptor from here on.
  file.descriptor_ = -1;
  return ZipArchive(archive);
}

}  // namespace vellomar::platform
