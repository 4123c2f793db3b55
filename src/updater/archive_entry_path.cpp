#include "updater/archive_entry_path.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "base/text.h"
#include "platform/temporary_names.h"
#include "platform/utf8_path.h"
#include "updater/artifact_download.h"
#include "updater/runtime_install.h"
#include "updater/runtime_state.h"
#include "updater/update_locks.h"

namespace vellomar {
namespace {

// A device name opens the device whatever extension follows, and the system ignores spaces
// before the extension ("CON .txt").
bool is_reserved_device_name(std::string_view part) {
  std::string_view stem = part.substr(0, part.find('.'));
  while (!stem.empty() && stem.back() == ' ')
    stem.remove_suffix(1);
  for (std::string_view name : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"}) {
    if (equals_ignoring_ascii_case(stem, name)) return true;
  }
  if (stem.size() < 4) return false;
  std::string_view prefix = stem.substr(0, 3);
  if (!equals_ignoring_ascii_case(prefix, "COM") && !equals_ignoring_ascii_case(prefix, "LPT"))
    return false;
  std::string_view number = stem.substr(3);
  return (number.size() == 1 && number[0] >= '0' && number[0] <= '9') || number == "\xC2\xB9" ||
         number == "\xC2\xB2" || number == "\xC2\xB3";
}

// Characters the system refuses in a name: control characters and < > : " | ? * (":" would
// name a drive or a stream besides).
bool holds_character_windows_refuses(std::string_view part) {
  return std::any_of(part.begin(), part.end(), [](char c) {
    return (c >= 1 && c <= 31) || std::string_view("<>:\"|?*").find(c) != std::string_view::npos;
  });
}

bool is_unsafe_windows_part(std::string_view part) {
  return holds_character_windows_refuses(part) || part.back() == '.' || part.back() == ' ' ||
         is_reserved_device_name(part);
}

}  // namespace

std::optional<std::filesystem::path> safe_relative_path(std::string_view entry_name,
                                                        PathRules rules) {
  if (entry_name.find('\0') != std::string_view::npos) return std::nullopt;
  if (!entry_name.empty() && (entry_name[0] == '/' || entry_name[0] == '\\')) return std::nullopt;
  if (entry_name.size() >= 2 && is_ascii_letter(entry_name[0]) && entry_name[1] == ':') {
    return std::nullopt;
  }

  std::vector<std::string_view> parts;
  size_t start = 0;
  while (start <= entry_name.size()) {
    size_t end = entry_name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = entry_name.size();
    std::string_view part = entry_name.substr(start, end - start);
    start = end + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (parts.empty()) return std::nullopt;
      parts.pop_back();
      continue;
    }
    if (rules == PathRules::Windows && is_unsafe_windows_part(part)) return std::nullopt;
    parts.push_back(part);
  }
  // Nothing left names the game folder itself; a file written there would land beside it.
  if (parts.empty()) return std::nullopt;

  // Joined into one relative text so that no single part can act as a root of its own.
  std::string joined;
  for (std::string_view part : parts) {
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  return platform::path_from_utf8(joined);
}

bool is_player_data_path(const std::filesystem::path& relative) {
  // launcher.json.bad is the kept copy of a launcher.json that could not be read, when the game
  // folder is the launcher's own.
  static constexpr std::array<std::string_view, 5> kPlayerOwned = {
      "mods", "memcard", "config.ini", "launcher.json", "launcher.json.bad"};
  if (relative.empty()) return false;
  std::string first = platform::utf8_from_path(*relative.begin());
  for (std::string_view name : kPlayerOwned) {
    if (equals_ignoring_ascii_case(first, name)) return true;
  }
  return false;
}

bool is_update_own_path(const std::filesystem::path& relative) {
  static const std::filesystem::path kArchive = kRuntimeArchiveName;
  static const std::filesystem::path kPartial = download_temp_path(kArchive);
  static const std::array<std::string, 5> kOwnNames = {
      platform::utf8_from_path(kArchive), platform::utf8_from_path(kPartial), kRuntimeStateFileName,
      kLauncherUpdateLockName, kRuntimeUpdateLockName};
  std::string name = platform::utf8_from_path(relative);
  for (const std::string& own : kOwnNames) {
    if (equals_ignoring_ascii_case(name, own)) return true;
  }
  // The record's temporary names hold lower-case letters only.
  return platform::is_temporary_name_for(platform::path_from_utf8(ascii_lowercase(name)),
                                         kRuntimeStateFileName);
}

bool is_skipped_path(const std::filesystem::path& relative) {
  return is_player_data_path(relative) || is_update_own_path(relative);
}

std::optional<std::filesystem::path> extracted_path(std::string_view entry_name) {
  // The runtime is a Windows game's files, read through Wine or Proton on other systems, which
  // treat these names as Windows does: an entry it would refuse or read as a device is of no
  // use on any system, so every build skips it.
  std::optional<std::filesystem::path> relative =
      safe_relative_path(entry_name, PathRules::Windows);
  if (!relative || is_skipped_path(*relative)) return std::nullopt;
  return relative;
}

bool names_directory(std::string_view entry_name) {
  return !entry_name.empty() && (entry_name.back() == '/' || entry_name.back() == '\\');
}

std::filesystem::path staging_path(const std::filesystem::path& target) {
  std::filesystem::path staging = target;
  staging.replace_extension("new.tmp");
  return staging;
}

}  // namespace vellomar
