#pragma once

// Where the files of a runtime archive are written before they are moved onto their targets.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>

#include "platform/zip_reader.h"
#include "updater/entry_places.h"

namespace vellomar {

// A file goes first to its target's name with the last extension replaced by "new.tmp"
// (staging_path), in the target's own folder so that the move stays on one file system. The
// archive may hold a file or a folder of that very name itself: another entry's staging file
// would then replace it, or be replaced by it, whatever their order. Such an entry's file goes
// instead to "<stem>.1.new.tmp", or the first number whose name the archive leaves free.
//
// A staging name must fit where its target fits: when "<stem>.new.tmp" is longer than a name
// or its path longer than a path may be, or "<stem>.<number>.new.tmp" would be, the stem is
// shortened to the longest start that fits with a number as long as the archive's count of
// entries (no more names can be taken), and the first free number follows it.
class StagingNames {
 public:
  // Notes the places of the archive's extracted entries, and the folders above them, whose
  // names end in "new.tmp" (as place keys compare them): the only ones a staging name can
  // meet. Only those are held, each level once, usually none, whatever the archive's size.
  StagingNames(const platform::ZipArchive& archive, const std::filesystem::path& game_dir);

  // The staging path of the file entry at `relative`, relative to the game folder as well.
  // The first free number of a stem is kept, so that numbering every entry takes as long as
  // the names it steps over, once.
  std::filesystem::path staging_for(const std::filesystem::path& relative);

 private:
  // The number of the folder with the place key `folder` in the tree of taken places (0: the
  // game folder); kNoFolder when no taken place lies in it.
  static constexpr uint64_t kNoFolder = UINT64_MAX;
  uint64_t folder_number(std::string_view folder) const;
  // True when `name` (a place key's part) is taken in the folder numbered `folder`.
  bool taken(uint64_t folder, const std::string& name) const;

  std::filesystem::path game_dir_;
  size_t number_digits_;  // of the largest number a staging name can need
  std::string end_key_;   // ".new.tmp" as place keys have it
  // The taken places and the folders above them, each with its number as a folder.
  std::unordered_map<PlaceName, uint64_t, PlaceNameHash> places_;
  // The first number not yet known to be taken, for a stem in a folder of `places_`.
  std::unordered_map<PlaceName, uint64_t, PlaceNameHash> next_number_;
};

}  // namespace vellomar
