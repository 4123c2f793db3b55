#pragma once

// Where an entry of a runtime archive may land inside the game folder. Archive names come
// from a download, so they are never trusted to stay inside the folder on their own.

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/target_platform.h"

namespace vellomar {

// Whose file-name rules an entry must be safe under.
enum class PathRules { Posix, Windows };
inline constexpr PathRules kNativePathRules =
    platform::kTargetPlatform == platform::TargetPlatform::Windows ? PathRules::Windows
                                                                   : PathRules::Posix;

// The entry name as a path relative to the game folder: split at "/" and "\", empty and "."
// parts dropped, each ".." taking back the part before it. No path at all (the entry is to be
// skipped) when the name holds a NUL, starts with "/" or "\" (a root or a share) or with a
// drive such as "C:", climbs above the top with "..", or names nothing but the folder itself.
// Under Windows rules, also when a part holds a ":" (a drive-relative name such as "C:x" or
// an alternate data stream such as "a:b") or another character the system refuses in names
// (< > " | ? * and the control characters 1 to 31, a carriage return among them), is a
// reserved device name (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0 to COM9, LPT0 to LPT9 and
// COM/LPT with a superscript 1, 2 or 3; in any letter case, with or without an extension,
// such as "aux.txt"), or ends in a dot or a space, which the system would drop so that the
// file lands under another name.
std::optional<std::filesystem::path> safe_relative_path(std::string_view entry_name,
                                                        PathRules rules = kNativePathRules);

// True when the first part of the relative path is one the player owns: the mod folder, the
// save folder, the game's settings, the launcher's preferences or the kept copy of unreadable
// ones (launcher.json.bad), in any letter case.
bool is_player_data_path(const std::filesystem::path& relative);

// True when the relative path is one of the update's own files, in any ASCII letter case: the
// downloaded runtime archive or its partial download (an entry written there would swap the
// archive under its own extraction, or under the next installation's), the runtime record
// itself (written there, it would name the new release while the installation can still
// fail) or one of its temporary files (which the record's writing deletes once the record is
// in place), or the launcher's and the runtime's update locks (replaced, a lock no longer
// keeps a second update out).
bool is_update_own_path(const std::filesystem::path& relative);

// True when the relative path is the player's data or the update's own: an entry there is
// skipped.
bool is_skipped_path(const std::filesystem::path& relative);

// The entry's path relative to the game folder when the entry is to be extracted: none when
// safe_relative_path refuses its name under Windows rules (on every system) or the path is
// skipped.
std::optional<std::filesystem::path> extracted_path(std::string_view entry_name);

// True when the stored name marks a directory entry.
bool names_directory(std::string_view entry_name);

// Where a file is written before it is moved onto `target`: the target with the extension of
// its file name replaced by "new.tmp" (bin/game.dll -> bin/game.new.tmp, README ->
// README.new.tmp, .hidden -> .hidden.new.tmp).
std::filesystem::path staging_path(const std::filesystem::path& target);

}  // namespace vellomar
