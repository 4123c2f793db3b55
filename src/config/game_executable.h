#pragma once

namespace vellomar {

// The game's executable in the game folder: the program a launch starts, and the file whose
// presence tells the update check that a runtime is installed.
inline constexpr const char* kGameExecutableName = "Burnout_PC.exe";

}  // namespace vellomar
