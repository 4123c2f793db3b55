#include "updater/entry_name_on_disk.h"

#include "platform/file_status.h"

namespace vellomar {

std::filesystem::path relative_path_on_disk(const std::filesystem::path& game_dir,
                                            const std::filesystem::path& relative) {
  auto part = relative.begin();
  if (part == relative.end()) return relative;
  std::filesystem::path on_disk = platform::name_on_disk(game_dir / *part);
  for (++part; part != relative.end(); ++part)
    on_disk /= *part;
  return on_disk;
}

}  // namespace vellomar
