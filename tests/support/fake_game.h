#pragma once

// A stand-in for the game: an executable script named Burnout_PC.exe that records how it was
// started (its arguments, its working folder and BRN_ASSERT_CONTINUE) and exits with a chosen
// status.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vellomar::testing {

struct GameRun {
  std::vector<std::string> arguments;
  std::string working_dir;
  std::optional<std::string> assert_continue;  // nothing when unset
};

// Writes Burnout_PC.exe into the game folder. With `wait_for` set, the game first waits (up
// to 20 s) until that file exists, so a test can hold it running.
void install_fake_game(const std::filesystem::path& game_dir, int exit_status = 0,
                       const std::filesystem::path& wait_for = {});

// What the last run of the fake game in this folder recorded; nothing when it never ran.
std::optional<GameRun> recorded_game_run(const std::filesystem::path& game_dir);

// The file the fake game records into.
std::filesystem::path game_record_path(const std::filesystem::path& game_dir);

}  // namespace vellomar::testing
