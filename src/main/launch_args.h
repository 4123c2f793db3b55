#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vellomar {

// The parsed command line.
struct LaunchArgs {
  std::optional<bool> skip_launcher;
  std::optional<bool> auto_update;
  bool update_only = false;
  bool check_update = false;
  bool show_version = false;
  bool show_help = false;
  std::optional<std::string> game_dir;
  std::optional<uint64_t> save_slot;  // any number; users apply the range 1..8
  std::optional<std::string> player_name;
  std::optional<std::string> wine;
  std::vector<std::string> extra_args;

  bool operator==(const LaunchArgs&) const = default;
};

// Never fails: every argument it does not recognise is passed on to the game.
LaunchArgs parse_launch_args(const std::vector<std::string>& arguments);

}  // namespace vellomar
