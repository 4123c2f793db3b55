#pragma once

// Reading ZIP archives: the archive's directory in its own order, each entry's name as stored,
// and a streaming reader of an entry's bytes. Only stored and deflated entries are read; the
// CRC-32 and the size of each entry are checked as it is read.
//
// One archive, with its one copy of the directory, serves any number of threads at once: the
// library is not safe to call from two threads on the same archive, so every call into it
// (directory look-ups and reads of stored bytes) takes the archive's lock, while decoding and
// checking run outside it.
//
// Error texts: "invalid Zip archive: {}" and "unsupported Zip archive: {}" with a detail,
// "i/o error" when the archive cannot be read, and while an entry is read "Invalid checksum",
// "corrupt deflate stream", "incomplete deflate stream" or, for an entry that gives more or
// fewer bytes than its directory record says, "invalid Zip archive: Zip archive inconsistent".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "base/result.h"
#include "platform/file_identity.h"
#include "platform/raw_inflater.h"

struct zip_file;

namespace vellomar::platform {

class ZipArchive;
struct SharedZip;  // the library's archive and the lock that guards it

// The archive file opened for reading, before its directory has been read.
class ZipArchiveFile {
 public:
  ZipArchiveFile(ZipArchiveFile&& other) noexcept;
  ZipArchiveFile& operator=(ZipArchiveFile&& other) noexcept;
  ZipArchiveFile(const ZipArchiveFile&) = delete;
  ZipArchiveFile& operator=(const ZipArchiveFile&) = delete;
  ~ZipArchiveFile();

  // Which file was opened, to compare with the one the download wrote.
  Result<FileIdentity> identity() const;

 private:
  friend Result<ZipArchiveFile> open_zip_file(const std::filesystem::path& path);
  friend Result<ZipArchive> read_zip_directory(ZipArchiveFile file);
  explicit ZipArchiveFile(int descriptor) : descriptor_(descriptor) {}
  int descriptor_ = -1;
};

// One entry being read. For a deflated entry the reader takes the compressed bytes from the
// archive and decodes and checks them itself (see raw_inflater.h), with a 64 KiB input
// buffer and the inflater's state whatever the entry's size. A reader keeps its archive's
// directory alive and may be used on another thread than the archive's, one thread at a time.
class ZipEntryReader {
 public:
  ZipEntryReader(ZipEntryReader&& other) noexcept;
  ZipEntryReader& operator=(ZipEntryReader&& other) noexcept;
  ZipEntryReader(const ZipEntryReader&) = delete;
  ZipEntryReader& operator=(const ZipEntryReader&) = delete;
  ~ZipEntryReader();

  // Up to buffer.size() decompressed bytes; 0 at the end of the entry. A checksum mismatch
  // shows only on the read that reaches the end, after every byte has been handed out, so
  // callers must not trust the bytes until a read has returned 0. An entry that would give
  // more bytes than its record announces fails on the read that passes that size, before
  // handing out any byte past it, so a lying entry costs no more than it declared.
  Result<size_t> read(std::span<char> buffer);

 private:
  friend class ZipArchive;
  struct Announced {
    uint64_t size = 0;
    uint32_t crc = 0;
    bool has_crc = false;
    bool deflated = false;
  };
  ZipEntryReader(std::shared_ptr<SharedZip> archive, zip_file* file, Announced announced);
  Result<size_t> read_stored(std::span<char> buffer);
  Result<size_t> read_deflated(std::span<char> buffer);
  Result<size_t> finish();
  std::span<char> within_announced_size(std::span<char> buffer) const;
  void close();

  std::shared_ptr<SharedZip> archive_;
  zip_file* file_ = nullptr;  // the entry's stored (compressed) bytes
  Announced announced_;
  uint64_t delivered_ = 0;  // bytes handed out so far
  uint32_t crc_ = 0;        // of the bytes handed out
  bool at_end_ = false;
  std::unique_ptr<char[]> input_;  // deflated entries only
  size_t input_start_ = 0;
  size_t input_end_ = 0;
  bool input_exhausted_ = false;
  std::optional<RawInflater> inflater_;
};

class ZipArchive {
 public:
  ZipArchive(ZipArchive&& other) noexcept = default;
  ZipArchive& operator=(ZipArchive&& other) noexcept = default;
  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;
  ~ZipArchive() = default;

  // Number of entries in the central directory.
  uint64_t entry_count() const;

  // The size of the archive file in bytes, as it was when its directory was read.
  uint64_t file_size() const { return file_size_; }

  // The sum of every entry's stored (compressed) size as the directory records it, or an
  // archive error when a record cannot be read. It can pass file_size() only when records
  // share stored bytes.
  Result<uint64_t> stored_size_total() const;

  // The entry's name exactly as the archive stores it, without any conversion of its
  // encoding, a NUL byte inside it included (which the library would show as a space).
  Result<std::string> entry_name(uint64_t index) const;

  // The read, write and execute bits (0777 at most) that the entry had on the Unix system the
  // archive was made on; none when it was made elsewhere. Set-user-ID, set-group-ID and sticky
  // bits are never given out.
  std::optional<uint32_t> entry_unix_permissions(uint64_t index) const;

  // The checks open_entry makes from the directory alone (the entry's record, its encryption
  // and its compression method), without reading anything of the entry from the file.
  Result<void> check_entry(uint64_t index) const;

  // Opens an entry for reading. Encrypted entries and compression methods other than stored
  // and deflate are refused.
  Result<ZipEntryReader> open_entry(uint64_t index);

 private:
  friend Result<ZipArchive> read_zip_directory(ZipArchiveFile file);
  ZipArchive(std::shared_ptr<SharedZip> shared, uint64_t file_size)
      : shared_(std::move(shared)), file_size_(file_size) {}
  std::shared_ptr<SharedZip> shared_;
  uint64_t file_size_ = 0;
};

// Opens the archive file; a failure gives the system's error text. On Windows it does not keep
// others from writing it (the download's own handle, which its caller keeps open until the
// archive is closed, does).
Result<ZipArchiveFile> open_zip_file(const std::filesystem::path& path);

// Reads the archive's central directory; the archive then owns the file. The names holding a
// NUL byte are read from the directory's own bytes, through the same file (see
// zip_stored_names.h).
Result<ZipArchive> read_zip_directory(ZipArchiveFile file);

}  // namespace vellomar::platform
