/*
 * Turns entry paths into keys and counts, in a tree of names, the places that entries on their way
 * use. add and remove walk a key's parts downward, each name's number serving as the folder of the
 * next level; clash makes the same walk without changing counts.
 */
#include "updater/entry_places.h"

#include <functional>

#include "platform/name_case.h"

namespace vellomar {

std::string place_key(const std::filesystem::path& relative) {
  std::string key = platform::case_folded_text(relative);
  for (char& c : key) {
    // Backslashes become slashes so that for_each_place_part splits a key at either separator.
    if (c == '\\') c = '/';
  }
  return key;
}

Places folder_places(const std::filesystem::path& relative) {
  return {place_key(relative), {}};
}

Places file_places(const std::filesystem::path& relative, const std::filesystem::path& staging) {
  return {place_key(relative.parent_path()),
          {place_key(relative.filename()), place_key(staging.filename())}};
}

size_t PlaceNameHash::operator()(const PlaceName& key) const {
  return std::hash<std::string>{}(key.name) ^ (key.folder * 0x9E3779B97F4A7C15ull);
}

const PlacesInUse::Use* PlacesInUse::find(uint64_t folder, std::string_view name) const {
  auto found = names_.find(PlaceName{folder, std::string(name)});
  return found == names_.end() ? nullptr : &found->second;
}

void PlacesInUse::add(const Places& places) {
  uint64_t folder = 0;
  for_each_place_part(places.folder, [&](std::string_view part) {
    auto [name, added] = names_.try_emplace(PlaceName{folder, std::string(part)});
    // A name seen for the first time gets the next number, which the next part then uses as its
    // folder.
    if (added) name->second.number = next_number_++;
    ++name->second.as_folder;
    folder = name->second.number;
    return true;
  });
  for (const std::string& file : places.files) {
    // An empty folder key leaves files at folder 0, the game folder.
    auto [name, added] = names_.try_emplace(PlaceName{folder, file});
    if (added) name->second.number = next_number_++;
    ++name->second.as_file;
  }
}

void PlacesInUse::release(Names::iterator name, unsigned Use::*count) {
  --(name->second.*count);
  // A name inside another is in use only while that one is, so no name outlives its folder.
  if (name->second.as_folder == 0 && name->second.as_file == 0) names_.erase(name);
}

void PlacesInUse::remove(const Places& places) {
  uint64_t folder = 0;
  bool held = for_each_place_part(places.folder, [&](std::string_view part) {
    auto name = names_.find(PlaceName{folder, std::string(part)});
    // Stopping here leaves deeper counts untouched and skips the files, which were never added
    // under this path.
    if (name == names_.end()) return false;  // never added
    folder = name->second.number;
    release(name, &Use::as_folder);
    return true;
  });
  if (!held) return;
  for (const std::string& file : places.files) {
    auto name = names_.find(PlaceName{folder, file});
    if (name != names_.end()) release(name, &Use::as_file);
  }
}

bool PlacesInUse::clash(const Places& later) const {
  uint64_t folder = 0;
  bool clashes = false;
  // Once a folder is not in use, nothing inside it is.
  bool in_use = for_each_place_part(later.folder, [&](std::string_view part) {
    const Use* use = find(folder, part);
    if (use == nullptr) return false;
    // A file already held at any folder part of the later path clashes, e.g. a file "maps" held
    // while "maps/x" is needed.
    clashes = use->as_file > 0;
    folder = use->number;
    return !clashes;
  });
  if (clashes || !in_use) return clashes;
  for (const std::string& file : later.files) {
    const Use* use = find(folder, file);
    // A file name clashes with an earlier file or with a folder that an earlier entry needs there.
    if (use != nullptr && (use->as_file > 0 || use->as_folder > 0)) return true;
  }
  return false;
}

}  // namespace vellomar
