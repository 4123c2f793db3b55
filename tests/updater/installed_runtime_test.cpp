/*
 * Checks that the installed-runtime label and the strict state reading give their answers from the
 * same .vellomar-runtime.json. Each case is run with and without a Burnout_PC.exe beside that
 * file. When the label finds a version string in a well-formed file it shows that string.
 * Otherwise it falls back to one of two labels, chosen only by whether the executable exists. The
 * strict reading gives no state for several files the label still accepts, such as ones with a
 * member missing or repeated. Files padded past the size the cases allow, or nested far too deep,
 * give neither a version label nor a state.
 */
#include "updater/installed_runtime.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace vellomar {
namespace {

using testing::TempDir;
using testing::write_text;

// The window's label and the check's strict reading of the same file, side by side.
TEST(InstalledRuntime, LabelReadsLenientlyWhereTheCheckReadsStrictly) {
  struct Case {
    const char* what;
    std::optional<std::string> state;
    // Only this cell holds the placeholder; the loop below swaps it for whichever fallback label
    // fits the executable case.
    std::string label_with_executable;  // "untracked" stands for the fallback label
    bool strict_present;
  };
  // The last two size cases mark the limit: a record padded to exactly 1 MiB is read by both, but
  // the same record followed by 2 MiB of spaces is rejected by both.
  const Case cases[] = {
      {"all three members",
       R"({"version": "2.0.0", "sha256": "ab", "installed_at": "2025-06-01T00:00:00+00:00"})",
       "2.0.0", true},
      {"sha256 missing", R"({"version": "2.0.0", "installed_at": "t"})", "2.0.0", false},
      {"installed_at missing", R"({"version": "2.0.0", "sha256": ""})", "2.0.0", false},
      {"version repeated: the last counts",
       R"({"version": "1.0.0", "sha256": "", "installed_at": "t", "version": "2.0.0"})", "2.0.0",
       false},
      {"empty version", R"({"version": "", "sha256": "", "installed_at": "t"})", "", true},
      {"version a number", R"({"version": 5, "sha256": "", "installed_at": "t"})", "untracked",
       false},
      {"no version", R"({"sha256": "", "installed_at": "t"})", "untracked", false},
      {"not an object", R"(["2.0.0", "", "t"])", "untracked", true},
      {"not JSON", "version=2.0.0", "untracked", false},
      {"something after the object", R"({"version": "2.0.0"} x)", "untracked", false},
      {"white space around it",
       " \n{\"version\": \"2.0.0\", \"sha256\": \"\", \"installed_at\": \"t\"}\r\n ", "2.0.0",
       true},
      {"byte-order mark", "\xEF\xBB\xBF{\"version\": \"2.0.0\"}", "untracked", false},
      {"not UTF-8", "{\"version\": \"2.0.0\", \"x\": \"\xC0\xAF\"}", "untracked", false},
      {"nested a million levels deep", std::string(1'000'000, '[') + std::string(1'000'000, ']'),
       "untracked", false},
      {"a record followed by 2 MiB of white space",
       R"({"version": "2.0.0", "sha256": "", "installed_at": "t"})" +
           std::string(2 * 1024 * 1024, ' '),
       "untracked", false},
      {"a record padded with white space to exactly 1 MiB",
       [] {
         // Padding with newlines brings the whole text to exactly 1024 * 1024 bytes, so this case
         // sits exactly on the size limit.
         std::string text = R"({"version": "2.0.0", "sha256": "", "installed_at": "t"})";
         return text + std::string(1024 * 1024 - text.size(), '\n');
       }(),
       "2.0.0", true},
      {"empty file", "", "untracked", false},
      {"no file", std::nullopt, "untracked", false},
  };
  for (const Case& c : cases) {
    // Every case runs twice, because only the fallback label may depend on the executable. The
    // strict answer must come out the same either way.
    for (bool executable : {true, false}) {
      TempDir game;
      if (c.state) write_text(game / ".vellomar-runtime.json", *c.state);
      if (executable) write_text(game / "Burnout_PC.exe", "MZ");
      std::string expected = c.label_with_executable;
      // For example, "no file" expects "installed (untracked)" when the executable was written and
      // "not installed" when it was not.
      if (expected == "untracked")
        expected = executable ? "installed (untracked)" : "not installed";
      EXPECT_EQ(installed_runtime_label(game.path()), expected) << c.what;
      EXPECT_EQ(read_runtime_state(game.path()).has_value(), c.strict_present) << c.what;
    }
  }

  TempDir game;
  write_text(game / ".vellomar-runtime.json",
             R"({"installed_at": "t", "sha256": "AB", "version": "3"})");
  // Members may come in any order, and each value is kept as written, such as the upper-case hash.
  // The state compares equal member by member.
  EXPECT_EQ(read_runtime_state(game.path()), (InstalledRuntimeState{"3", "AB", "t"}));
  // A folder where the file should be is no state, and no executable either.
  TempDir odd;
  // Directories stand at both names, so neither the state file nor the executable exists as a
  // file.
  std::filesystem::create_directory(odd / ".vellomar-runtime.json");
  std::filesystem::create_directory(odd / "Burnout_PC.exe");
  EXPECT_EQ(installed_runtime_label(odd.path()), "not installed");
  EXPECT_FALSE(read_runtime_state(odd.path()));
}

}  // namespace
}  // namespace vellomar
