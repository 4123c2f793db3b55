#include "updater/version_compare.h"

#include <gtest/gtest.h>

namespace vellomar {
namespace {

TEST(VersionIsNewer, FollowsTheWorkedExamples) {
  struct Case {
    const char* candidate;
    const char* current;
    bool newer;
  };
  const Case cases[] = {
      {"1.0.1", "1.0.0", true},
      {"1.0.0", "1.0.0", false},
      {"1.0", "1.0.0", false},
      {"1.0.0.0", "1.0", false},
      {"1.10.0", "1.9.0", true},
      {"0.9.9", "1.0.0", false},
      {"v2.0.0", "1.9.9", true},
      {"V1.0.0", "1.0.0", false},
      {"1.0.0-beta2", "1.0.0", true},
      {"1.0.0-rc1", "1.0.0-rc2", false},
      {"2024.05.01", "2024.4.30", true},
      {"99999999999999999999.1", "0.2", true},
      {"nightly", "1.0.0", true},
      {"1.0.0", "nightly", true},
      {"beta", "beta   ", false},
      {"", "1.0.0", true},
      {"v", "v", false},
      // Equal numbers whatever the separators.
      {"1-0-0", "1.0.0", false},
      // Older by the numbers although the text is longer.
      {"0.9.9.9.9", "1.0", false},
      // Without digits any difference after trimming counts, both ways.
      {"1.0.0", "", true},
      {" beta\n", "beta", false},
      {"beta", "Beta", true},
      {"vv", "v", true},
      // The largest 64-bit value still counts; one more is passed over.
      {"18446744073709551615", "18446744073709551614", true},
      {"18446744073709551616.5", "0.4", true},
      {"18446744073709551616", "0", true},  // no number left: the texts differ
      // Leading zeros do not matter.
      {"1.02", "1.2", false},
      {"007", "7", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(version_is_newer(c.candidate, c.current), c.newer)
        << '"' << c.candidate << "\" vs \"" << c.current << '"';
  }
}

TEST(ParseVersion, CollectsEveryDigitRunThatFits) {
  struct Case {
    const char* text;
    std::vector<uint64_t> numbers;
  };
  const Case cases[] = {
      {"  vvv1.2.3  ", {1, 2, 3}},
      {"V1..2", {1, 2}},
      {"r١٢3", {3}},  // other scripts' digits separate
      {"1.99999999999999999999.2", {1, 2}},
      {"0018446744073709551615", {18446744073709551615u}},
      {"\u00a01.0\u3000", {1, 0}},
      {"", {}},
      {"nightly", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_version(c.text), c.numbers) << c.text;
  }
  VersionNumbers lazy = version_numbers("7 and 8");
  EXPECT_EQ(lazy.next(), std::optional<uint64_t>(7));
  EXPECT_EQ(lazy.next(), std::optional<uint64_t>(8));
  EXPECT_EQ(lazy.next(), std::nullopt);
}

}  // namespace
}  // namespace vellomar
