#pragma once

// What the game folder says about the installed runtime.

#include <filesystem>
#include <optional>
#include <string>

#include "config/game_executable.h"
#include "updater/runtime_state.h"

namespace vellomar {

// The game's executable in the folder is a file (links followed; a folder does not count).
bool game_executable_present(const std::filesystem::path& game_dir);

// The folder's runtime state file read by the strict rules. A missing or unreadable file,
// text that is not UTF-8 and any fault of the record all give nothing: the runtime then
// counts as untracked.
std::optional<InstalledRuntimeState> read_runtime_state(const std::filesystem::path& game_dir);

// The window's short text for the installed runtime: the state file's `version` when the file
// holds a JSON object whose `version` is a string (read leniently: other members may be
// missing or odd, and of a repeated member the last counts), else "installed (untracked)"
// when the game's executable is there, else "not installed".
std::string installed_runtime_label(const std::filesystem::path& game_dir);

}  // namespace vellomar
