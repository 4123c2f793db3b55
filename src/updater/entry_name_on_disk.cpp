/*
 * Rewrites an entry's relative path so its first part carries the name the file system gives to
 * what already exists there.
 */
#include "updater/entry_name_on_disk.h"

#include "platform/file_status.h"

namespace vellomar {

std::filesystem::path EntryNamesOnDisk::relative_path(const std::filesystem::path& relative) {
  auto part = relative.begin();
  if (part == relative.end()) return relative;
  // Only a new first part asks the system again.
  if (last_part_.empty() || *part != last_part_) {
    last_part_ = *part;
    last_on_disk_ = platform::name_on_disk(game_dir_ / *part);
  }
  std::filesystem::path on_disk = last_on_disk_;
  for (++part; part != relative.end(); ++part)
    on_disk /= *part;
  return on_disk;
}

}  // namespace vellomar
