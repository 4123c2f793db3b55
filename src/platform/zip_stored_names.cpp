#include "platform/zip_stored_names.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace vellomar::platform {
namespace {

constexpr uint64_t kEndRecordSize = 22;
constexpr uint64_t kLocatorSize = 20;
constexpr uint64_t kZip64EndRecordSize = 56;
constexpr uint64_t kHeaderSize = 46;  // of a directory record, before its name
// The library looks for the end record in the last bytes that can hold it with the longest
// comment, and a ZIP64 locator before it.
constexpr uint64_t kSearchedTail = 65536 + kEndRecordSize + kLocatorSize;
constexpr uint32_t kPlaceholder = 0xFFFFFFFF;  // a size kept in the ZIP64 extra field
constexpr size_t kPiece = 64 * 1024;

const char* const kInconsistent = "invalid Zip archive: Zip archive inconsistent";

uint64_t little_endian(std::span<const char> bytes, size_t at, size_t count) {
  uint64_t value = 0;
  for (size_t i = count; i > 0; --i)
    value = (value << 8) | static_cast<unsigned char>(bytes[at + i - 1]);
  return value;
}

bool has_signature(std::span<const char> bytes, size_t at, std::string_view signature) {
  return at + signature.size() <= bytes.size() &&
         std::equal(signature.begin(), signature.end(), bytes.begin() + at);
}

// The bytes of a stretch of the archive, read in large pieces and handed out a record at a
// time.
class StretchReader {
 public:
  StretchReader(const ArchiveBytes& read, uint64_t end) : read_(read), end_(end) {}

  bool holds(uint64_t offset, uint64_t count) const {
    return offset <= end_ && count <= end_ - offset;
  }

  // The `count` bytes at `offset`, which holds() must allow.
  Result<std::span<const char>> at(uint64_t offset, size_t count) {
    bool in_window = offset >= window_start_ && offset - window_start_ <= window_.size() &&
                     count <= window_.size() - (offset - window_start_);
    if (!in_window) {
      window_start_ = offset;
      window_.resize(
          static_cast<size_t>(std::min<uint64_t>(std::max(kPiece, count), end_ - offset)));
      if (Result<void> read = read_(offset, window_); !read) return fail(read.error());
    }
    return std::span<const char>(window_).subspan(static_cast<size_t>(offset - window_start_),
                                                  count);
  }

 private:
  const ArchiveBytes& read_;
  const uint64_t end_;
  uint64_t window_start_ = 0;
  std::vector<char> window_;
};

// Where an end record says the directory is.
struct DirectoryPlace {
  uint64_t offset = 0;
  uint64_t size = 0;
};

// The directory an end record found at `at` in the tail points to, through its ZIP64 locator
// when one stands right before it; none when that leads nowhere in the file.
Result<std::optional<DirectoryPlace>> directory_place(std::span<const char> tail,
                                                      uint64_t tail_start, size_t at,
                                                      uint64_t file_size,
                                                      const ArchiveBytes& read) {
  if (at < kLocatorSize || !has_signature(tail, at - kLocatorSize, "PK\x06\x07")) {
    return std::optional<DirectoryPlace>(
        DirectoryPlace{little_endian(tail, at + 16, 4), little_endian(tail, at + 12, 4)});
  }
  const uint64_t record = little_endian(tail, at - kLocatorSize + 8, 8);
  if (record > file_size || kZip64EndRecordSize > file_size - record) {
    return std::optional<DirectoryPlace>();
  }
  std::vector<char> bytes(kZip64EndRecordSize);
  if (record >= tail_start && record - tail_start + kZip64EndRecordSize <= tail.size()) {
    std::copy_n(tail.begin() + static_cast<ptrdiff_t>(record - tail_start), bytes.size(),
                bytes.begin());
  } else if (Result<void> done = read(record, bytes); !done) {
    return fail(done.error());
  }
  if (!has_signature(bytes, 0, "PK\x06\x06")) return std::optional<DirectoryPlace>();
  return std::optional<DirectoryPlace>(
      DirectoryPlace{little_endian(bytes, 48, 8), little_endian(bytes, 40, 8)});
}

// What one directory gave: whether its records are the library's, and its names with a NUL.
struct Directory {
  bool agrees = false;
  std::map<uint64_t, std::string> names_holding_nul;
};

Result<Directory> read_directory(DirectoryPlace place, uint64_t file_size, uint64_t entry_count,
                                 const ArchiveBytes& read, const LibraryRecords& library_record) {
  Directory directory;
  if (place.offset > file_size || place.size > file_size - place.offset) return directory;
  StretchReader bytes(read, place.offset + place.size);
  uint64_t offset = place.offset;
  for (uint64_t index = 0; index < entry_count; ++index) {
    if (!bytes.holds(offset, kHeaderSize)) return directory;
    Result<std::span<const char>> header = bytes.at(offset, kHeaderSize);
    if (!header) return fail(header.error());
    if (!has_signature(*header, 0, "PK\x01\x02")) return directory;
    const LibraryRecord expected = library_record(index);
    const uint64_t compressed_size = little_endian(*header, 20, 4);
    const uint64_t size = little_endian(*header, 24, 4);
    if (little_endian(*header, 16, 4) != expected.crc ||
        (compressed_size != kPlaceholder && compressed_size != expected.compressed_size) ||
        (size != kPlaceholder && size != expected.size)) {
      return directory;
    }
    const size_t name_length = static_cast<size_t>(little_endian(*header, 28, 2));
    const uint64_t rest = little_endian(*header, 30, 2) + little_endian(*header, 32, 2);
    if (!bytes.holds(offset + kHeaderSize, name_length + rest)) return directory;
    Result<std::span<const char>> name = bytes.at(offset + kHeaderSize, name_length);
    if (!name) return fail(name.error());
    if (std::find(name->begin(), name->end(), '\0') != name->end()) {
      directory.names_holding_nul[index] = std::string(name->begin(), name->end());
    }
    offset += kHeaderSize + name_length + rest;
  }
  directory.agrees = true;
  return directory;
}

}  // namespace

Result<std::map<uint64_t, std::string>> stored_names_holding_nul(
    uint64_t file_size, uint64_t entry_count, const ArchiveBytes& read,
    const LibraryRecords& library_record) {
  const uint64_t tail_start = file_size - std::min(file_size, kSearchedTail);
  std::vector<char> tail(static_cast<size_t>(file_size - tail_start));
  if (Result<void> done = read(tail_start, tail); !done) return fail(done.error());

  std::optional<std::map<uint64_t, std::string>> found;
  for (size_t at = 0; at + kEndRecordSize <= tail.size(); ++at) {
    if (!has_signature(tail, at, "PK\x05\x06")) continue;
    Result<std::optional<DirectoryPlace>> place =
        directory_place(tail, tail_start, at, file_size, read);
    if (!place) return fail(place.error());
    if (!*place) continue;
    Result<Directory> directory =
        read_directory(**place, file_size, entry_count, read, library_record);
    if (!directory) return fail(directory.error());
    if (!directory->agrees) continue;
    if (found && *found != directory->names_holding_nul) return fail(kInconsistent);
    found = std::move(directory->names_holding_nul);
  }
  if (!found) return fail(kInconsistent);
  return std::move(*found);
}

}  // namespace vellomar::platform
