#pragma once

// The entry names of a ZIP archive that hold a NUL byte, as its central directory stores them.
// The archive library shows such a byte as a space, so that "evil<NUL>.txt" would pass for the
// harmless "evil .txt"; the names are read here from the directory's own bytes instead.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"

namespace vellomar::platform {

// An entry's directory record as the library read it.
struct LibraryRecord {
  uint32_t crc = 0;
  uint64_t compressed_size = 0;
  uint64_t size = 0;
};

// Reads exactly bytes.size() bytes of the archive file at `offset` (which the caller keeps
// within the file), or gives the error text.
using ArchiveBytes = std::function<Result<void>(uint64_t offset, std::span<char> bytes)>;

// The library's record of the entry at an index below `entry_count`.
using LibraryRecords = std::function<LibraryRecord(uint64_t index)>;

// The stored names holding a NUL byte, by entry index. The directory is the one the library
// read: every end record in the archive's last 64 KiB (the library's search), with or without
// its ZIP64 locator, is followed to its directory, and the one whose records agree with the
// library's, entry for entry (checksum and sizes), is taken. An archive where none agrees, or
// where two that agree tell different names, gives "invalid Zip archive: Zip archive
// inconsistent".
Result<std::map<uint64_t, std::string>> stored_names_holding_nul(
    uint64_t file_size, uint64_t entry_count, const ArchiveBytes& read,
    const LibraryRecords& library_record);

}  // namespace vellomar::platform
