#pragma once

// Where the files of a runtime archive are written before they are moved onto their targets.

#include <filesystem>
#include <string>
#include <unordered_set>

#include "platform/zip_reader.h"

namespace vellomar {

// A file goes first to its target's name with the last extension replaced by "new.tmp"
// (staging_path), in the target's own folder so that the move stays on one file system. The
// archive may hold a file or a folder of that very name itself: another entry's staging file
// would then replace it, or be replaced by it, whatever their order. Such an entry's file goes
// instead to "<stem>.1.new.tmp", or the first number whose name the archive leaves free.
class StagingNames {
 public:
  // Notes the places of the archive's extracted entries, and the folders above them, whose
  // names end in "new.tmp" (in any ASCII case): the only ones a staging name can meet. Only
  // those are held, usually none, whatever the archive's size.
  explicit StagingNames(const platform::ZipArchive& archive);

  // The staging path of the file entry at `relative`, relative to the game folder as well.
  std::filesystem::path staging_for(const std::filesystem::path& relative) const;

 private:
  std::unordered_set<std::string> taken_;  // place keys
};

}  // namespace vellomar
