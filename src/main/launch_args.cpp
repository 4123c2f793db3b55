/*
 * Turns the raw argument list into LaunchArgs in one left-to-right pass. Flags set fields, and a
 * later flag overrides an earlier one, so "--skip --show-launcher" leaves skip_launcher false.
 * Value options take the following argument through next_value, and a value option at the very end
 * stops the walk. "--" sends everything after it to extra_args. Any unrecognised argument also
 * goes to extra_args, in order.
 */
#include "main/launch_args.h"

#include <string_view>

#include "base/decimal.h"

namespace vellomar {
namespace {

bool is_one_of(std::string_view argument, std::initializer_list<std::string_view> forms) {
  for (std::string_view form : forms) {
    if (argument == form) return true;
  }
  return false;
}

// An optional "+" and one or more ASCII digits, read as decimal; anything else, or a number
// beyond 64 bits, is no slot number.
std::optional<uint64_t> parse_slot_number(std::string_view text) {
  // Only one leading "+" is removed, so "+7" is read as 7.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  return parse_decimal_digits(text);
}

}  // namespace

LaunchArgs parse_launch_args(const std::vector<std::string>& arguments) {
  LaunchArgs args;
  size_t index = 0;
  // Takes the argument after a value option; false when there is none (the walk ends).
  auto next_value = [&](auto&& store) {
    // The bounds test comes before stepping. With the option last, the index stays put, the caller
    // breaks out, and the dangling option is dropped rather than passed to the game.
    if (index + 1 >= arguments.size()) return false;
    ++index;
    store(arguments[index]);
    return true;
  };

  for (; index < arguments.size(); ++index) {
    const std::string& argument = arguments[index];
    if (is_one_of(argument, {"--skip-launcher", "-skip-launcher", "--skip", "--direct"})) {
      args.skip_launcher = true;
    } else if (is_one_of(argument, {"--show-launcher", "--no-skip-launcher"})) {
      args.skip_launcher = false;
    } else if (is_one_of(argument, {"--auto-update", "-auto-update", "--update"})) {
      args.auto_update = true;
    } else if (is_one_of(argument, {"--no-auto-update", "--no-update"})) {
      args.auto_update = false;
    } else if (argument == "--update-only") {
      args.update_only = true;
    } else if (argument == "--check-update") {
      args.check_update = true;
    } else if (is_one_of(argument, {"--version", "-V"})) {
      args.show_version = true;
    } else if (is_one_of(argument, {"--help", "-h"})) {
      args.show_help = true;
    } else if (is_one_of(argument, {"--game-dir", "-gamedir"})) {
      if (!next_value([&](const std::string& value) { args.game_dir = value; })) break;
    } else if (is_one_of(argument, {"--save-slot", "-saveslot"})) {
      // An unparsable slot value still uses up the next argument and sets save_slot to nothing,
      // clearing any earlier slot.
      if (!next_value([&](const std::string& value) { args.save_slot = parse_slot_number(value); }))
        break;
    } else if (is_one_of(argument, {"--player-name", "-playername", "--license-name"})) {
      if (!next_value([&](const std::string& value) { args.player_name = value; })) break;
    } else if (is_one_of(argument, {"--wine", "--proton"})) {
      if (!next_value([&](const std::string& value) { args.wine = value; })) break;
    } else if (argument == "--") {
      args.extra_args.insert(args.extra_args.end(), arguments.begin() + index + 1, arguments.end());
      break;
    } else if (argument.starts_with("--game-dir=")) {
      // 11, 12 and 14 are the lengths of the "--game-dir=", "--save-slot=" and "--player-name="
      // prefixes. Only the long forms accept this joined spelling.
      args.game_dir = argument.substr(11);
    } else if (argument.starts_with("--save-slot=")) {
      args.save_slot = parse_slot_number(std::string_view(argument).substr(12));
    } else if (argument.starts_with("--player-name=")) {
      args.player_name = argument.substr(14);
    } else {
      args.extra_args.push_back(argument);
    }
  }
  return args;
}

}  // namespace vellomar
