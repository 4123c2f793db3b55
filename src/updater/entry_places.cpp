#include "updater/entry_places.h"

#include <functional>

#include "base/text.h"
#include "platform/utf8_path.h"

namespace vellomar {
namespace {

// Calls `visit` with each part of a place key, in order, while it returns true; true when
// every part was visited.
template <typename Visit>
bool for_each_part(std::string_view key, Visit visit) {
  size_t start = 0;
  while (start < key.size()) {
    size_t end = key.find('/', start);
    if (end == std::string_view::npos) end = key.size();
    if (end > start && !visit(key.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

std::string place_key(const std::filesystem::path& relative) {
  std::string key = ascii_lowercase(platform::utf8_from_path(relative));
  for (char& c : key) {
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

size_t PlacesInUse::NameHash::operator()(const Name& key) const {
  return std::hash<std::string>{}(key.name) ^ (key.folder * 0x9E3779B97F4A7C15ull);
}

const PlacesInUse::Use* PlacesInUse::find(uint64_t folder, std::string_view name) const {
  auto found = names_.find(Name{folder, std::string(name)});
  return found == names_.end() ? nullptr : &found->second;
}

void PlacesInUse::add(const Places& places) {
  uint64_t folder = 0;
  for_each_part(places.folder, [&](std::string_view part) {
    auto [name, added] = names_.try_emplace(Name{folder, std::string(part)});
    if (added) name->second.number = next_number_++;
    ++name->second.as_folder;
    folder = name->second.number;
    return true;
  });
  for (const std::string& file : places.files) {
    auto [name, added] = names_.try_emplace(Name{folder, file});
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
  bool held = for_each_part(places.folder, [&](std::string_view part) {
    auto name = names_.find(Name{folder, std::string(part)});
    if (name == names_.end()) return false;  // never added
    folder = name->second.number;
    release(name, &Use::as_folder);
    return true;
  });
  if (!held) return;
  for (const std::string& file : places.files) {
    auto name = names_.find(Name{folder, file});
    if (name != names_.end()) release(name, &Use::as_file);
  }
}

bool PlacesInUse::clash(const Places& later) const {
  uint64_t folder = 0;
  bool clashes = false;
  // Once a folder is not in use, nothing inside it is.
  bool in_use = for_each_part(later.folder, [&](std::string_view part) {
    const Use* use = find(folder, part);
    if (use == nullptr) return false;
    clashes = use->as_file > 0;
    folder = use->number;
    return !clashes;
  });
  if (clashes || !in_use) return clashes;
  for (const std::string& file : later.files) {
    const Use* use = find(folder, file);
    if (use != nullptr && (use->as_file > 0 || use->as_folder > 0)) return true;
  }
  return false;
}

}  // namespace vellomar
