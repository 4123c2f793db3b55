#pragma once

// The places in the game folder that the entries of a runtime archive on their way use, so
// that an entry which touches a place an earlier one is still busy with waits for it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vellomar {

// A path inside the game folder as a key for telling whether two entries touch the same place.
// Letters compare as platform::case_folded_text folds them: as the file system's names on
// Windows (Ä and ä are one file there), by ASCII case elsewhere, so that ASCII names which are
// one file on Windows are kept apart there too.
// The exact text keeps a name that is not valid text (a lone surrogate on Windows) apart from
// every other; the parts are joined with "/".
std::string place_key(const std::filesystem::path& relative);

// Calls `visit` with each part of a place key, in order, while it returns true; true when
// every part was visited.
template <typename Visit>
bool for_each_place_part(std::string_view key, Visit visit) {
  size_t start = 0;
  while (start < key.size()) {
    size_t end = key.find('/', start);
    if (end == std::string_view::npos) end = key.size();
    if (end > start && !visit(key.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

// A name in a tree of places: a part of a place key inside the folder that the tree numbered
// `folder` (0: the game folder). A tree holds each level once, so that what it holds follows
// the length of the names however deep their folders go (each level as a path of its own
// would grow with the depth squared).
struct PlaceName {
  uint64_t folder;
  std::string name;
  bool operator==(const PlaceName&) const = default;
};
struct PlaceNameHash {
  size_t operator()(const PlaceName& key) const;
};

// Where an entry puts things: the folder it needs (a place key, empty for the game folder
// itself), with every folder above it, and for a file, the names of its target and its
// staging file in that folder.
struct Places {
  std::string folder;
  std::vector<std::string> files;
};

// The places of a folder's entry, and of a file's entry with its staging file (both paths
// relative to the game folder, in the same folder).
Places folder_places(const std::filesystem::path& relative);
Places file_places(const std::filesystem::path& relative, const std::filesystem::path& staging);

// The places of the entries on their way, each with the number of those entries that use it.
// They are held as a tree of names (PlaceName), and telling whether a new entry clashes costs
// the same however many entries are on their way.
class PlacesInUse {
 public:
  void add(const Places& places);
  void remove(const Places& places);

  // True when `later` must wait for an entry in use to be through: one of them puts a file
  // where the other puts a file or needs a folder. Entries that only share folders never clash.
  bool clash(const Places& later) const;

  // The number of names held, for tests.
  size_t size() const { return names_.size(); }

 private:
  // How many entries on their way need the name as a folder, and how many put a file there.
  struct Use {
    uint64_t number = 0;  // as a folder, of the names inside it
    unsigned as_folder = 0;
    unsigned as_file = 0;
  };
  using Names = std::unordered_map<PlaceName, Use, PlaceNameHash>;

  const Use* find(uint64_t folder, std::string_view name) const;
  // Lowers a count of the name's use; the name goes when nothing uses it any more.
  void release(Names::iterator name, unsigned Use::*count);

  Names names_;
  uint64_t next_number_ = 1;
};

}  // namespace vellomar
