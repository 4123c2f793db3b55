/*
 * Checks parse_launch_args, which turns the launcher's argument list into a LaunchArgs record.
 * Flags set optional booleans, and a later flag for the same setting overrides an earlier one.
 * Value options take the next argument whatever it looks like. Matching is exact and
 * case-sensitive. Anything unrecognised, and everything after the first "--", goes to extra_args
 * in its original order.
 */
#include "main/launch_args.h"

#include <gtest/gtest.h>

namespace vellomar {
namespace {

using Args = std::vector<std::string>;

// An empty list equals a default-constructed record, and both optional flags stay unset, so "not
// given" is distinct from false.
TEST(ParseLaunchArgs, NoArgumentsGiveTheInitialRecord) {
  LaunchArgs args = parse_launch_args({});
  EXPECT_EQ(args, LaunchArgs{});
  EXPECT_FALSE(args.skip_launcher.has_value());
  EXPECT_FALSE(args.auto_update.has_value());
}

TEST(ParseLaunchArgs, FlagsAndTheirAliases) {
  struct Case {
    Args input;
    std::optional<bool> skip_launcher;
    std::optional<bool> auto_update;
  };
  // The last two cases show the last flag winning: "--no-update" then "--update" leaves
  // auto_update true, while "--skip" in between sets skip_launcher on its own.
  const Case cases[] = {
      {{"--skip-launcher"}, true, std::nullopt},
      {{"-skip-launcher"}, true, std::nullopt},
      {{"--skip"}, true, std::nullopt},
      {{"--direct"}, true, std::nullopt},
      {{"--show-launcher"}, false, std::nullopt},
      {{"--no-skip-launcher"}, false, std::nullopt},
      {{"--auto-update"}, std::nullopt, true},
      {{"-auto-update"}, std::nullopt, true},
      {{"--update"}, std::nullopt, true},
      {{"--no-auto-update"}, std::nullopt, false},
      {{"--no-update"}, std::nullopt, false},
      {{"--skip-launcher", "--show-launcher"}, false, std::nullopt},
      {{"--no-update", "--skip", "--update"}, true, true},
  };
  for (const Case& c : cases) {
    LaunchArgs args = parse_launch_args(c.input);
    EXPECT_EQ(args.skip_launcher, c.skip_launcher) << c.input[0];
    EXPECT_EQ(args.auto_update, c.auto_update) << c.input[0];
    EXPECT_TRUE(args.extra_args.empty()) << c.input[0];
  }

  // The mode switches are plain booleans, and their short forms -V and -h count the same as the
  // long ones.
  LaunchArgs modes = parse_launch_args({"--update-only", "--check-update", "-V", "-h"});
  EXPECT_TRUE(modes.update_only && modes.check_update && modes.show_version && modes.show_help);
  EXPECT_TRUE(parse_launch_args({"--version"}).show_version);
  EXPECT_TRUE(parse_launch_args({"--help"}).show_help);
}

TEST(ParseLaunchArgs, ValueOptionsAndEqualsForms) {
  // "-Kim-" is taken as the player name even though it starts with a dash, and "--proton" fills
  // the wine field.
  LaunchArgs args = parse_launch_args({"-gamedir", "/a", "--game-dir", "/b", "-saveslot", "4",
                                       "-playername", "-Kim-", "--proton", "/p"});
  EXPECT_EQ(args.game_dir, "/b");  // a later option replaces an earlier one
  EXPECT_EQ(args.save_slot, 4u);
  EXPECT_EQ(args.player_name, "-Kim-");
  EXPECT_EQ(args.wine, "/p");

  EXPECT_EQ(parse_launch_args({"--license-name", " Kim Lee "}).player_name, " Kim Lee ");
  EXPECT_EQ(parse_launch_args({"--game-dir=C:/Games/BP"}).game_dir, "C:/Games/BP");
  EXPECT_EQ(parse_launch_args({"--player-name=A=B"}).player_name, "A=B");
  // An empty value, whether after "=" or as the next argument, gives an empty string rather than
  // leaving the option unset.
  EXPECT_EQ(parse_launch_args({"--game-dir="}).game_dir, std::optional<std::string>(""));
  EXPECT_EQ(parse_launch_args({"--player-name="}).player_name, std::optional<std::string>(""));
  EXPECT_EQ(parse_launch_args({"--player-name", ""}).player_name, std::optional<std::string>(""));

  // Only three options have an "=" form.
  EXPECT_EQ(parse_launch_args({"--wine=/w", "--license-name=K", "-gamedir=/g"}).extra_args,
            (Args{"--wine=/w", "--license-name=K", "-gamedir=/g"}));
}

// A value option given last has nothing to take, so it is ignored: an earlier value stays, and
// with none the field stays unset.
TEST(ParseLaunchArgs, AValueOptionAtTheEndKeepsTheEarlierValue) {
  LaunchArgs args = parse_launch_args({"--game-dir", "/first", "--game-dir"});
  EXPECT_EQ(args.game_dir, "/first");
  EXPECT_FALSE(parse_launch_args({"--wine"}).wine.has_value());
  EXPECT_EQ(parse_launch_args({"--save-slot", "2", "-saveslot"}).save_slot, 2u);
}

TEST(ParseLaunchArgs, AValueIsTakenWhateverItLooksLike) {
  // Traced: "--" becomes the wine value, "--skip" sets skip_launcher, and the second "--" ends
  // option parsing, so "--update" and "x" pass through and auto_update stays unset.
  LaunchArgs args = parse_launch_args({"--wine", "--", "--skip", "--", "--update", "x"});
  EXPECT_EQ(args.wine, "--");
  EXPECT_EQ(args.skip_launcher, true);  // parsing went on after the value
  EXPECT_FALSE(args.auto_update.has_value());
  EXPECT_EQ(args.extra_args, (Args{"--update", "x"}));
  EXPECT_EQ(parse_launch_args({"--game-dir", "--help"}).game_dir, "--help");
  EXPECT_FALSE(parse_launch_args({"--game-dir", "--help"}).show_help);
}

TEST(ParseLaunchArgs, SlotNumbers) {
  struct Case {
    Args input;
    std::optional<uint64_t> expected;
  };
  // Only plain decimal digits with at most one leading plus are accepted, and 18446744073709551615
  // is the largest value. An invalid later slot clears an earlier valid one, while a valid later
  // one replaces it.
  const Case cases[] = {
      {{"--save-slot=+3"}, 3},
      {{"--save-slot=-3"}, std::nullopt},
      {{"--save-slot=3x"}, std::nullopt},
      {{"--save-slot= 3"}, std::nullopt},
      {{"--save-slot=3 "}, std::nullopt},
      {{"--save-slot="}, std::nullopt},
      {{"--save-slot=+"}, std::nullopt},
      {{"--save-slot=-"}, std::nullopt},
      {{"--save-slot=++3"}, std::nullopt},
      {{"--save-slot", "0"}, 0},
      {{"--save-slot", "12"}, 12},
      {{"--save-slot", "007"}, 7},
      {{"--save-slot", "18446744073709551615"}, UINT64_MAX},
      {{"--save-slot", "18446744073709551616"}, std::nullopt},
      {{"--save-slot", "99999999999999999999"}, std::nullopt},
      {{"--save-slot", "\xD9\xA3"}, std::nullopt},  // a non-ASCII digit
      {{"--save-slot", "5", "--save-slot", "x"}, std::nullopt},
      {{"--save-slot", "5", "--save-slot="}, std::nullopt},
      {{"--save-slot=5", "-saveslot", "6"}, 6},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_launch_args(c.input).save_slot, c.expected) << c.input.back();
  }
}

TEST(ParseLaunchArgs, UnrecognisedArgumentsGoToTheGameInOrder) {
  EXPECT_EQ(parse_launch_args({"-skipvideos", "--fancy", "--", "--help"}).extra_args,
            (Args{"-skipvideos", "--fancy", "--help"}));
  EXPECT_FALSE(parse_launch_args({"-skipvideos", "--fancy", "--", "--help"}).show_help);

  // Short options do not combine, so "-hV" is passed on whole.
  LaunchArgs other_case = parse_launch_args({"--Help", "-H", "-v", "-s", "-hV", "--SKIP"});
  EXPECT_FALSE(other_case.show_help || other_case.show_version);
  EXPECT_FALSE(other_case.skip_launcher.has_value());
  EXPECT_EQ(other_case.extra_args, (Args{"--Help", "-H", "-v", "-s", "-hV", "--SKIP"}));

  EXPECT_EQ(parse_launch_args({"a", "", "--skip", "", "b"}).extra_args, (Args{"a", "", "", "b"}));
  // Only the first "--" is dropped, and the second one reaches the game.
  EXPECT_EQ(parse_launch_args({"--", "--", ""}).extra_args, (Args{"--", ""}));
}

}  // namespace
}  // namespace vellomar
