#pragma once

// Where an entry of a runtime archive may land inside the game folder. Archive names come
// from a download, so they are never trusted to stay inside the folder on their own.

#include <filesystem>
#include <optional>
#include <string_view>

namespace vellomar {

// The entry name as a path relative to the game folder: split at "/" and "\", empty and "."
// parts dropped, each ".." taking back the part before it. No path at all (the entry is to be
// skipped) when the name holds a NUL, starts with "/" or "\" (a root or a share) or with a
// drive such as "C:", climbs above the top with "..", or names nothing but the folder itself.
std::optional<std::filesystem::path> safe_relative_path(std::string_view entry_name);

// True when the first part of the relative path is one the player owns: the mod folder, the
// save folder, the game's settings or the launcher's preferences, in any letter case.
bool is_player_data_path(const std::filesystem::path& relative);

// True when the stored name marks a directory entry.
bool names_directory(std::string_view entry_name);

// Where a file is written before it is moved onto `target`: the target with the extension of
// its file name replaced by "new.tmp" (bin/game.dll -> bin/game.new.tmp, README ->
// README.new.tmp, .hidden -> .hidden.new.tmp).
std::filesystem::path staging_path(const std::filesystem::path& target);

}  // namespace vellomar
