#include "updater/staging_names.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "base/text.h"
#include "platform/paths.h"
#include "updater/archive_entry_path.h"

namespace vellomar {
namespace {

// How every staging name ends.
constexpr std::string_view kStagingEnd = ".new.tmp";

bool ends_with_staging_end(std::string_view part, std::string_view end_key) {
  return part.size() >= end_key.size() && part.substr(part.size() - end_key.size()) == end_key;
}

}  // namespace

StagingNames::StagingNames(const platform::ZipArchive& archive,
                           const std::filesystem::path& game_dir)
    : game_dir_(game_dir),
      number_digits_(std::to_string(archive.entry_count() + 1).size()),
      end_key_(place_key(std::filesystem::path(kStagingEnd))) {
  uint64_t next_folder = 1;
  for (uint64_t index = 0; index < archive.entry_count(); ++index) {
    Result<std::string> name = archive.entry_name(index);
    // An entry whose name cannot be read fails in its turn and is never extracted. The
    // system's upper case maps no other character onto the letters of "new.tmp", so a name
    // that lacks them in ASCII cannot end a part in them as a key.
    if (!name || ascii_lowercase(*name).find(kStagingEnd) == std::string::npos) continue;
    std::optional<std::filesystem::path> relative = extracted_path(*name);
    if (!relative) continue;
    const std::string key = place_key(*relative);
    // The levels down to the last one that ends in "new.tmp": nothing below it can be met.
    size_t levels = 0;
    size_t taken_levels = 0;
    for_each_place_part(key, [&](std::string_view part) {
      ++levels;
      if (ends_with_staging_end(part, end_key_)) taken_levels = levels;
      return true;
    });
    uint64_t folder = 0;
    size_t level = 0;
    for_each_place_part(key, [&](std::string_view part) {
      if (++level > taken_levels) return false;
      auto [place, added] = places_.try_emplace(PlaceName{folder, std::string(part)});
      if (added) place->second = next_folder++;
      folder = place->second;
      return true;
    });
  }
}

uint64_t StagingNames::folder_number(std::string_view folder) const {
  uint64_t number = 0;
  bool found = for_each_place_part(folder, [&](std::string_view part) {
    auto place = places_.find(PlaceName{number, std::string(part)});
    if (place == places_.end()) return false;
    number = place->second;
    return true;
  });
  return found ? number : kNoFolder;
}

bool StagingNames::taken(uint64_t folder, const std::string& name) const {
  return folder != kNoFolder && places_.contains(PlaceName{folder, name});
}

std::filesystem::path StagingNames::staging_for(const std::filesystem::path& relative) {
  const std::filesystem::path folder = relative.parent_path();
  const std::filesystem::path stem = relative.stem();
  const uint64_t folder_in_tree = places_.empty() ? kNoFolder : folder_number(place_key(folder));
  // The keys are worked out only where a name could be taken.
  auto key_of = [&](const std::filesystem::path& name) {
    return folder_in_tree == kNoFolder ? std::string() : place_key(name);
  };

  // How far a file name of `units` units in the target's folder would pass the limits.
  const size_t before_name =
      (game_dir_ / relative).native().size() - relative.filename().native().size();
  auto excess = [&](size_t units) {
    size_t over_name = units > platform::longest_name() ? units - platform::longest_name() : 0;
    size_t path = before_name + units;
    size_t over_path = path > platform::longest_path() ? path - platform::longest_path() : 0;
    return std::max(over_name, over_path);
  };

  const std::filesystem::path plain = staging_path(relative);
  std::string stem_key = key_of(stem);
  if (excess(plain.filename().native().size()) == 0 &&
      !taken(folder_in_tree, stem_key + end_key_)) {
    return plain;
  }

  // A number, and the stem cut where that leaves no room for the longest number.
  std::filesystem::path numbered_stem = stem;
  const size_t number_units = 1 + number_digits_ + kStagingEnd.size();
  if (size_t over = excess(stem.native().size() + number_units); over > 0) {
    // When not even a part of the stem fits, the entry's path fails the limit as it stands.
    if (over >= stem.native().size()) return plain;
    numbered_stem = platform::name_start(stem, stem.native().size() - over);
    if (numbered_stem.empty()) return plain;
    stem_key = key_of(numbered_stem);
  }
  uint64_t number = 1;
  if (folder_in_tree != kNoFolder) {
    uint64_t& next = next_number_.try_emplace(PlaceName{folder_in_tree, stem_key}, 1).first->second;
    while (taken(folder_in_tree, stem_key + "." + std::to_string(next) + end_key_))
      ++next;
    number = next;
  }
  std::filesystem::path staging = folder / numbered_stem;
  staging += "." + std::to_string(number) + std::string(kStagingEnd);
  return staging;
}

}  // namespace vellomar
