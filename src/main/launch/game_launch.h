#pragma once

// Starting the game: Burnout_PC.exe from the game folder, in that folder.

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace vellomar {

struct LaunchRequest {
  std::filesystem::path game_dir;
  std::string save_slot;    // decimal digits
  std::string player_name;  // may be empty
  std::string wine_binary;  // carried for the caller's benefit; the game is always started directly
  std::vector<std::string> extra_args;
  bool skip_videos = false;
};

// The game executable inside a game folder.
std::filesystem::path game_executable_path(const std::filesystem::path& game_dir);

// The game's arguments: "--save-slot" and the slot, "--player-name" and the name (each only
// when not empty after trimming white space), "-skipvideos", then the extra arguments as given.
std::vector<std::string> game_arguments(const LaunchRequest& request);

// Starts the game; with `wait_for_exit` returns when it has ended (its exit status is of no
// interest). An error means no game process was created.
Result<void> launch_game(const LaunchRequest& request, bool wait_for_exit);

}  // namespace vellomar
