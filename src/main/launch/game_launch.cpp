/*
 * Builds and starts the game process from a LaunchRequest. The executable is the fixed game name
 * inside the game folder, and the game folder is also the working directory. The arguments come
 * from game_arguments. launch_game first checks that the executable exists. It adds
 * BRN_ASSERT_CONTINUE=1 unless a valid UTF-8 value is already set, then starts the game either
 * detached or waiting for it to end, and prefixes any start error with the executable's path.
 */
#include "main/launch/game_launch.h"

#include <optional>

#include "base/text.h"
#include "config/game_executable.h"
#include "platform/file_status.h"
#include "platform/process.h"
#include "platform/utf8_path.h"

namespace vellomar {
namespace {

constexpr const char* kAssertContinue = "BRN_ASSERT_CONTINUE";

}  // namespace

std::filesystem::path game_executable_path(const std::filesystem::path& game_dir) {
  return game_dir / kGameExecutableName;
}

std::vector<std::string> game_arguments(const LaunchRequest& request) {
  std::vector<std::string> arguments;
  // Trimming happens before the emptiness test, so a slot of "  3 " passes "3" and an
  // all-white-space slot adds no option.
  if (std::string_view slot = trim_unicode_whitespace(request.save_slot); !slot.empty()) {
    arguments.push_back("--save-slot");
    arguments.emplace_back(slot);
  }
  if (std::string_view name = trim_unicode_whitespace(request.player_name); !name.empty()) {
    arguments.push_back("--player-name");
    arguments.emplace_back(name);
  }
  if (request.skip_videos) arguments.push_back("-skipvideos");
  // Extra arguments go last and are copied as given, with no trimming.
  arguments.insert(arguments.end(), request.extra_args.begin(), request.extra_args.end());
  return arguments;
}

Result<void> launch_game(const LaunchRequest& request, bool wait_for_exit) {
  std::filesystem::path executable = game_executable_path(request.game_dir);
  if (!platform::is_regular_file(executable)) {
    return fail(std::string(kGameExecutableName) + " not found in " +
                platform::path_display_text(request.game_dir) +
                ". Run Updates to download the latest runtime.");
  }

  platform::ProcessSpec process;
  process.program = executable;
  process.arguments = game_arguments(request);
  process.working_dir = request.game_dir;
  // BRN_ASSERT_CONTINUE=1 lets the game carry on past its assertions. A value already in the
  // launcher's environment is the player's choice and is inherited as it is, unless it is not
  // text at all.
  std::optional<std::string> assert_continue = platform::environment_variable(kAssertContinue);
  if (!assert_continue || !is_valid_utf8(*assert_continue)) {
    process.environment_additions.emplace_back(kAssertContinue, "1");
  }

  auto start = [&]() -> Result<void> {
    // Without waiting, success means only that the process was created.
    if (!wait_for_exit) return platform::start_process_detached(process);
    // The game's exit status is deliberately not looked at.
    if (Result<int> ended = platform::run_process_and_wait(process); !ended)
      return fail(ended.error());
    return {};
  };
  // Errors from either path get the same prefix, as in "Failed to launch <path>: <reason>".
  if (Result<void> started = start(); !started) {
    return fail("Failed to launch " + platform::path_display_text(executable) + ": " +
                started.error());
  }
  return {};
}

}  // namespace vellomar
