#pragma once

// Archive entries are checked by their names, but on Windows a file or folder also answers to
// a short alias (LAUNCH~1.JSO for launcher.json on NTFS), which the system makes up and which
// reaches the same file as surely as the long name.

#include <filesystem>

namespace vellomar {

class EntryNamesOnDisk {
 public:
  explicit EntryNamesOnDisk(const std::filesystem::path& game_dir) : game_dir_(game_dir) {}

  // The entry's path relative to the game folder with its first part named as the file
  // system names what is there already (the long name behind an alias). The path unchanged
  // when nothing is there, and always on POSIX systems.
  std::filesystem::path relative_path(const std::filesystem::path& relative);

 private:
  std::filesystem::path game_dir_;
  // Entries come folder by folder: the system is asked once for a run of them.
  std::filesystem::path last_part_;
  std::filesystem::path last_on_disk_;
};

}  // namespace vellomar
