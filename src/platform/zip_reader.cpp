#include "platform/zip_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <zip.h>
#if defined(_WIN32)
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "platform/name_race_seam.h"
#include "platform/os_error.h"
#include "platform/zip_stored_names.h"

namespace vellomar::platform {

// The library's archive (read-only) and the lock every call into it takes, including the calls
// on the entries opened from it: they share the archive's file and its error state.
struct SharedZip {
  explicit SharedZip(zip_t* opened) : archive(opened) {}
  SharedZip(const SharedZip&) = delete;
  SharedZip& operator=(const SharedZip&) = delete;
  // Opened read-only: discarding closes the file without writing anything. The readers hold
  // this object too, so no entry is still open here.
  ~SharedZip() { zip_discard(archive); }

  zip_t* const archive;
  std::mutex lock;
  // Set before the archive is shared, read-only afterwards.
  std::map<uint64_t, std::string> names_holding_nul;
};

namespace {

const char* const kPasswordRequired = "unsupported Zip archive: Password required to decrypt file";
constexpr size_t kInputBufferSize = 64 * 1024;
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

std::string archive_error_text(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = archive_error_text(&error);
  zip_error_fini(&error);
  return text;
}

// Reads an entry's stored bytes; 0 at their end. The library checks the CRC-32 of a non-empty
// entry stored without compression as well, on the read that reaches its end.
Result<size_t> read_stored_bytes(zip_file_t* file, std::span<char> buffer) {
  zip_int64_t count = zip_fread(file, buffer.data(), buffer.size());
  if (count >= 0) return static_cast<size_t>(count);
  zip_error_t* error = zip_file_get_error(file);
  if (zip_error_code_zip(error) == ZIP_ER_CRC) return fail("Invalid checksum");
  return fail(archive_error_text(error));
}

// A stream that reads the descriptor, and closes it when the stream is closed.
FILE* reading_stream(int descriptor) {
#if defined(_WIN32)
  return ::_fdopen(descriptor, "rb");
#else
  return ::fdopen(descriptor, "rb");
#endif
}

// Exactly bytes.size() bytes of the archive file at `offset`, read through the stream the
// archive reads through (it seeks before each read of its own).
Result<void> read_archive_bytes(zip_source_t* source, uint64_t offset, std::span<char> bytes) {
  if (offset > static_cast<uint64_t>(std::numeric_limits<zip_int64_t>::max()) ||
      zip_source_seek(source, static_cast<zip_int64_t>(offset), SEEK_SET) != 0) {
    return fail(archive_error_text(zip_source_error(source)));
  }
  zip_int64_t count = zip_source_read(source, bytes.data(), bytes.size());
  if (count < 0) return fail(archive_error_text(zip_source_error(source)));
  if (static_cast<uint64_t>(count) != bytes.size()) return fail(archive_error_text(ZIP_ER_EOF));
  return {};
}

// The entry's checksum and sizes as the library read them from the directory.
LibraryRecord library_record(zip_t* archive, uint64_t index) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  LibraryRecord record;
  if (zip_stat_index(archive, index, 0, &stat) != 0) return record;
  record.crc = stat.crc;
  record.compressed_size = stat.comp_size;
  record.size = stat.size;
  return record;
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

ZipEntryReader::ZipEntryReader(std::shared_ptr<SharedZip> archive, zip_file* file,
                               Announced announced)
    : archive_(std::move(archive)), file_(file), announced_(announced) {}

ZipEntryReader::ZipEntryReader(ZipEntryReader&& other) noexcept
    : archive_(std::move(other.archive_)),
      file_(std::exchange(other.file_, nullptr)),
      announced_(other.announced_),
      delivered_(other.delivered_),
      crc_(other.crc_),
      at_end_(other.at_end_),
      input_(std::move(other.input_)),
      input_start_(other.input_start_),
      input_end_(other.input_end_),
      input_exhausted_(other.input_exhausted_),
      inflater_(std::move(other.inflater_)) {}

ZipEntryReader& ZipEntryReader::operator=(ZipEntryReader&& other) noexcept {
  if (this != &other) {
    close();
    archive_ = std::move(other.archive_);
    file_ = std::exchange(other.file_, nullptr);
    announced_ = other.announced_;
    delivered_ = other.delivered_;
    crc_ = other.crc_;
    at_end_ = other.at_end_;
    input_ = std::move(other.input_);
    input_start_ = other.input_start_;
    input_end_ = other.input_end_;
    input_exhausted_ = other.input_exhausted_;
    inflater_ = std::move(other.inflater_);
  }
  return *this;
}

ZipEntryReader::~ZipEntryReader() {
  close();
}

void ZipEntryReader::close() {
  if (file_ == nullptr) return;
  std::lock_guard<std::mutex> guard(archive_->lock);
  zip_fclose(std::exchange(file_, nullptr));
}

// At most one byte more than the entry has left to give by its record: enough to tell that it
// gives too many, without writing past the announced size.
std::span<char> ZipEntryReader::within_announced_size(std::span<char> buffer) const {
  uint64_t left = delivered_ < announced_.size ? announced_.size - delivered_ : 0;
  if (left >= buffer.size()) return buffer;
  return buffer.first(static_cast<size_t>(left) + 1);
}

Result<size_t> ZipEntryReader::read(std::span<char> buffer) {
  if (at_end_) return finish();
  if (buffer.empty()) return size_t{0};
  buffer = within_announced_size(buffer);
  if (announced_.deflated) return read_deflated(buffer);

  // Stored: the bytes as they are.
  Result<size_t> count = read_stored(buffer);
  if (!count) return count;
  if (*count == 0) return finish();
  delivered_ += *count;
  if (delivered_ > announced_.size) return fail(archive_error_text(ZIP_ER_INCONS));
  crc_ = update_crc32(crc_, buffer.first(*count));
  return count;
}

Result<size_t> ZipEntryReader::read_stored(std::span<char> buffer) {
  std::lock_guard<std::mutex> guard(archive_->lock);
  return read_stored_bytes(file_, buffer);
}

Result<size_t> ZipEntryReader::read_deflated(std::span<char> buffer) {
  // Made at the first read: an entry opened only to be checked costs no buffers.
  if (!inflater_) {
    input_ = std::make_unique<char[]>(kInputBufferSize);
    inflater_.emplace();
  }
  while (true) {
    if (input_start_ == input_end_ && !input_exhausted_) {
      Result<size_t> count = read_stored(std::span(input_.get(), kInputBufferSize));
      if (!count) return count;
      input_start_ = 0;
      input_end_ = *count;
      input_exhausted_ = *count == 0;
    }
    std::span<const char> input(input_.get() + input_start_, input_end_ - input_start_);
    Result<RawInflater::Step> step = inflater_->inflate(input, buffer, input_exhausted_);
    if (!step) return fail(step.error());
    input_start_ += step->consumed;
    if (step->produced > 0) {
      delivered_ += step->produced;
      if (delivered_ > announced_.size) return fail(archive_error_text(ZIP_ER_INCONS));
      crc_ = update_crc32(crc_, buffer.first(step->produced));
      at_end_ = step->finished;
      return step->produced;
    }
    if (step->finished) return finish();
    // No progress with input on offer cannot happen with sound data. (Without input left the
    // inflater has said that the stored bytes ended before the deflate stream did.)
    if (step->consumed == 0 && input_start_ != input_end_) return fail("corrupt deflate stream");
  }
}

// Every entry is checked here, whichever way it was stored: the library skips the checksum of
// an entry whose recorded sizes are 0, whatever bytes its record's checksum stands for.
Result<size_t> ZipEntryReader::finish() {
  at_end_ = true;
  if (announced_.has_crc && crc_ != announced_.crc) return fail("Invalid checksum");
  if (delivered_ != announced_.size) return fail(archive_error_text(ZIP_ER_INCONS));
  return size_t{0};
}

uint64_t ZipArchive::entry_count() const {
  std::lock_guard<std::mutex> guard(shared_->lock);
  zip_int64_t count = zip_get_num_entries(shared_->archive, 0);
  return count < 0 ? 0 : static_cast<uint64_t>(count);
}

Result<uint64_t> ZipArchive::stored_size_total() const {
  const uint64_t count = entry_count();
  std::lock_guard<std::mutex> guard(shared_->lock);
  uint64_t total = 0;
  for (uint64_t index = 0; index < count; ++index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(shared_->archive, index, ZIP_FL_ENC_RAW, &stat) != 0) {
      return fail(archive_error_text(zip_get_error(shared_->archive)));
    }
    if ((stat.valid & ZIP_STAT_COMP_SIZE) == 0) continue;
    // Records can announce sizes near 2^64: the total stays at the largest value instead of
    // wrapping round to a small one.
    total = stat.comp_size > std::numeric_limits<uint64_t>::max() - total
                ? std::numeric_limits<uint64_t>::max()
                : total + stat.comp_size;
  }
  return total;
}

std::optional<uint32_t> ZipArchive::entry_unix_permissions(uint64_t index) const {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  {
    std::lock_guard<std::mutex> guard(shared_->lock);
    if (zip_file_get_external_attributes(shared_->archive, index, 0, &system, &attributes) != 0)
      return std::nullopt;
  }
  // Unix keeps the file's st_mode in the upper half; a writer that left it empty recorded none.
  uint32_t mode = attributes >> 16;
  if (system != ZIP_OPSYS_UNIX || mode == 0) return std::nullopt;
  return mode & 0777u;
}

Result<std::string> ZipArchive::entry_name(uint64_t index) const {
  // The library shows the name's NUL bytes as spaces.
  auto stored = shared_->names_holding_nul.find(index);
  if (stored != shared_->names_holding_nul.end()) return stored->second;
  std::lock_guard<std::mutex> guard(shared_->lock);
  const char* name = zip_get_name(shared_->archive, index, ZIP_FL_ENC_RAW);
  if (name == nullptr) return fail(archive_error_text(zip_get_error(shared_->archive)));
  return std::string(name);
}

namespace {

// What opening an entry needs from the directory alone, under the archive's lock: its record,
// refused when it is encrypted or packed with a method other than stored and deflate.
Result<zip_stat_t> readable_entry_record(zip_t* archive, uint64_t index) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0) {
    return fail(archive_error_text(zip_get_error(archive)));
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
  return stat;
}

}  // namespace

Result<void> ZipArchive::check_entry(uint64_t index) const {
  std::lock_guard<std::mutex> guard(shared_->lock);
  Result<zip_stat_t> record = readable_entry_record(shared_->archive, index);
  if (!record) return fail(record.error());
  return {};
}

Result<ZipEntryReader> ZipArchive::open_entry(uint64_t index) {
  std::unique_lock<std::mutex> guard(shared_->lock);
  Result<zip_stat_t> record = readable_entry_record(shared_->archive, index);
  if (!record) return fail(record.error());
  const zip_stat_t& stat = *record;
  // The stored bytes: the reader decodes and checks them itself (see raw_inflater.h).
  zip_file_t* file = zip_fopen_index(shared_->archive, index, ZIP_FL_COMPRESSED);
  if (file == nullptr) return fail(archive_error_text(zip_get_error(shared_->archive)));
  guard.unlock();
  ZipEntryReader::Announced announced;
  announced.size = (stat.valid & ZIP_STAT_SIZE) != 0 ? stat.size : 0;
  announced.has_crc = (stat.valid & ZIP_STAT_CRC) != 0;
  announced.crc = stat.crc;
  announced.deflated = stat.comp_method == ZIP_CM_DEFLATE;
  return ZipEntryReader(shared_, file, announced);
}

Result<FileIdentity> ZipArchiveFile::identity() const {
  return identity_of_descriptor(descriptor_);
}

#if defined(_WIN32)
// Opened through the wide-character call so that any folder name works, then handed to the C
// runtime as a descriptor, which is what the archive library reads from. Leave to write only
// for the download's own handle, which is still open and lets nobody else write.
Result<ZipArchiveFile> open_zip_file(const std::filesystem::path& path) {
  note_name_about_to_be_used(path);
  HANDLE handle = ::CreateFileW(path.wstring().c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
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
  note_name_about_to_be_used(path);
  int descriptor;
  do {
    descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) return fail(last_os_error_text());
  return ZipArchiveFile(descriptor);
}
#endif

Result<ZipArchive> read_zip_directory(ZipArchiveFile file) {
#if defined(_WIN32)
  struct _stat64 status;
  if (::_fstat64(file.descriptor_, &status) != 0) return fail(archive_error_text(ZIP_ER_READ));
#else
  struct stat status;
  if (::fstat(file.descriptor_, &status) != 0) return fail(archive_error_text(ZIP_ER_READ));
#endif
  // The library reads the archive through a stream on the descriptor, which owns it from here
  // on; the names holding a NUL byte are read through the same stream.
  FILE* stream = reading_stream(file.descriptor_);
  if (stream == nullptr) return fail(archive_error_text(ZIP_ER_OPEN));
  file.descriptor_ = -1;
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_filep_create(stream, 0, -1, &error);
  if (source == nullptr) {
    std::fclose(stream);
    std::string text = archive_error_text(&error);
    zip_error_fini(&error);
    return fail(text);
  }
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  if (archive == nullptr) {
    zip_source_free(source);
    std::string text = archive_error_text(&error);
    zip_error_fini(&error);
    return fail(text);
  }
  zip_error_fini(&error);
  std::shared_ptr<SharedZip> shared;
  try {
    shared = std::make_shared<SharedZip>(archive);
  } catch (...) {
    zip_discard(archive);
    throw;
  }
  const uint64_t file_size = static_cast<uint64_t>(status.st_size);
  const zip_int64_t listed = zip_get_num_entries(archive, 0);
  Result<std::map<uint64_t, std::string>> names = stored_names_holding_nul(
      file_size, listed < 0 ? 0 : static_cast<uint64_t>(listed),
      [&](uint64_t offset, std::span<char> bytes) {
        return read_archive_bytes(source, offset, bytes);
      },
      [&](uint64_t index) { return library_record(archive, index); });
  if (!names) return fail(names.error());
  shared->names_holding_nul = std::move(*names);
  return ZipArchive(std::move(shared), file_size);
}

}  // namespace vellomar::platform
