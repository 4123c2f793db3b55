#include "updater/staging_names.h"

#include <optional>
#include <string_view>

#include "base/result.h"
#include "base/text.h"
#include "updater/archive_entry_path.h"
#include "updater/entry_places.h"

namespace vellomar {
namespace {

// How every staging name ends.
constexpr std::string_view kStagingEnd = ".new.tmp";

}  // namespace

StagingNames::StagingNames(const platform::ZipArchive& archive) {
  for (uint64_t index = 0; index < archive.entry_count(); ++index) {
    Result<std::string> name = archive.entry_name(index);
    // An entry whose name cannot be read fails in its turn and is never extracted.
    if (!name || ascii_lowercase(*name).find(kStagingEnd) == std::string::npos) continue;
    std::optional<std::filesystem::path> relative = extracted_path(*name);
    if (!relative) continue;
    std::string key = place_key(*relative);
    for (size_t end = key.find('/');; end = key.find('/', end + 1)) {
      std::string_view place = std::string_view(key).substr(0, end);
      if (place.ends_with(kStagingEnd)) taken_.insert(std::string(place));
      if (end == std::string::npos) break;
    }
  }
}

std::filesystem::path StagingNames::staging_for(const std::filesystem::path& relative) const {
  std::filesystem::path staging = staging_path(relative);
  for (unsigned number = 1; taken_.contains(place_key(staging)); ++number) {
    staging = relative;
    staging.replace_extension(std::to_string(number) + std::string(kStagingEnd));
  }
  return staging;
}

}  // namespace vellomar
