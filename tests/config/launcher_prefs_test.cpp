/*
 * These tests cover the launcher preferences: loading a JSON file, saving it in a fixed pretty
 * form, moving a rejected file aside, and choosing the game folder. A file may be an object of
 * named keys or a positional array of up to six values. Any fault while loading yields every
 * default, and an optional flag separates a rejected existing file from a missing one. Each test
 * works in its own TempDir. The memory test measures peak resident growth only on builds that are
 * not Windows and not under sanitizers. Malformed documents from the project and from an outside
 * JSON suite check that the reader refuses each one.
 */
#include "config/launcher_prefs.h"

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <vector>

#include "platform/paths.h"
#include "support/durable_step_log.h"
#include "support/json_cases.h"
#if !defined(_WIN32)
#include "support/resident_memory.h"
#endif
#include "support/test_support.h"

namespace vellomar {
namespace {

using testing::TempDir;
using testing::write_text;

// The TempDir is destroyed only on return, after the load has read the file, so the folder and
// file exist for the whole load.
LauncherPrefs prefs_from(const std::string& contents) {
  TempDir dir;
  write_text(dir / "launcher.json", contents);
  return load_launcher_prefs(dir / "launcher.json");
}

TEST(LoadLauncherPrefs, DefaultsWhenTheFileIsMissingAndCreatesNothing) {
  TempDir dir;
  // Missing file: the loader returns the defaults, and the final check shows that loading alone
  // writes no file.
  LauncherPrefs prefs = load_launcher_prefs(dir / "launcher.json");
  EXPECT_FALSE(prefs.skip_launcher);
  EXPECT_TRUE(prefs.auto_update);
  EXPECT_FALSE(prefs.skip_videos);
  // The default manifest URL is built from the configured host, as the next test spells out.
  EXPECT_EQ(prefs.manifest_url, LauncherPrefs::default_manifest_url());
  EXPECT_TRUE(prefs.wine_binary.empty());
  EXPECT_TRUE(prefs.game_dir.empty());
  EXPECT_FALSE(std::filesystem::exists(dir / "launcher.json"));
}

TEST(LoadLauncherPrefs, DefaultEndpointIsHttpsOnTheConfiguredHostAtTheManifestPath) {
  std::string url = LauncherPrefs::default_manifest_url();
  EXPECT_EQ(url, "https://" + default_manifest_host() + "/vellomar/latest.json");
}

TEST(LoadLauncherPrefs, ReadsFieldsAndKeepsDefaultsForTheRest) {
  struct Case {
    const char* name;
    std::string json;
    LauncherPrefs expected;
  };
  LauncherPrefs no_auto;
  no_auto.auto_update = false;
  // Aggregate order is skip_launcher, auto_update, skip_videos, manifest_url, wine_binary,
  // game_dir, which is the same order the positional array form uses in the "array of six" case.
  LauncherPrefs full{true, false, true, "https://mirror.example/x.json", "/usr/bin/wine", "/g"};
  // An array of only three booleans sets the first three fields and leaves the three strings at
  // their defaults.
  LauncherPrefs three_flags;
  three_flags.skip_launcher = true;
  three_flags.auto_update = false;
  three_flags.skip_videos = true;
  LauncherPrefs unicode;
  unicode.game_dir = "C:\\Spiele\\Zoë";

  // An unknown key may repeat, as "theme" does, while a repeated known key is a fault in the next
  // test.
  const Case cases[] = {
      {"empty object", "{}", LauncherPrefs{}},
      {"one key", R"({"auto_update": false})", no_auto},
      {"unknown keys skipped at any depth",
       R"({"theme": {"x": [1, {"y": null}]}, "auto_update": false, "theme": 2})", no_auto},
      {"all keys, any order",
       R"({"game_dir": "/g", "wine_binary": "/usr/bin/wine", "skip_videos": true,
           "manifest_url": "https://mirror.example/x.json", "auto_update": false,
           "skip_launcher": true})",
       full},
      {"array of three booleans", "[true, false, true]", three_flags},
      {"array of six", R"([true, false, true, "https://mirror.example/x.json",
                           "/usr/bin/wine", "/g"])",
       full},
      {"empty array", "[]", LauncherPrefs{}},
      {"escaped unicode key and value", R"({"game_\u0064ir": "C:\\Spiele\\Zo\u00eb"})", unicode},
      {"white space around", " \r\n\t{}\n\n ", LauncherPrefs{}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prefs_from(c.json), c.expected) << c.name;
  }
}

TEST(LoadLauncherPrefs, AnyFaultGivesAllDefaults) {
  // Fields read before a fault are discarded too, so the result is the plain defaults rather than
  // a partly filled value.
  const char* cases[] = {
      R"({"skip_launcher": "true"})",                      // string, not boolean
      R"({"skip_launcher": 1})",                           // number
      R"({"skip_launcher": null})",                        // null
      R"({"auto_update": false, "wine_binary": 3})",       // earlier fields read, then fault
      R"({"auto_update": false, "auto_update": false})",   // repeated known key
      R"({"auto_update": false,})",                        // trailing comma
      R"({"auto_update": false} // comment)",              // comment
      "\xEF\xBB\xBF{\"auto_update\": false}",              // byte-order mark
      R"({"auto_update": false} {})",                      // second value
      R"({"auto_update": false},)",                        // stray comma
      R"([true, false, true, "u", "w", "g", "seventh"])",  // seventh element
      R"([true, "false"])",                                // wrong type in array
      R"({"Auto_Update": false, "auto_update": "x"})",     // keys compare with case
      "true",
      "null",
      "12",
      "\"text\"",
      "",
      "   ",
      "{\"game_dir\": \"\xFF\"}",  // not UTF-8
  };
  // None of these is an object or array of the expected shape, so each gives LauncherPrefs{}.
  for (const char* json : cases) {
    EXPECT_EQ(prefs_from(json), LauncherPrefs{}) << json;
  }
  // A file padded with NUL bytes, as a crash during a write can leave it.
  EXPECT_EQ(prefs_from(std::string("{\"auto_update\": false}") + std::string(16, '\0')),
            LauncherPrefs{});
}

// A file that is there but cannot be used is told apart, so that the window can keep it
// rather than save over what the player wrote. At most 1 MiB of it is read.
TEST(LoadLauncherPrefs, TellsWhenAFileThatIsThereWasRejected) {
  // The object is exactly 1 << 20 bytes. The text before the padding is 21 bytes and the closing
  // brace is 1, so there are (1 << 20) - 22 spaces, as the assert confirms.
  const std::string one_mib_object =
      "{\"auto_update\": false" + std::string((1 << 20) - 22, ' ') + "}";
  ASSERT_EQ(one_mib_object.size(), 1u << 20);
  LauncherPrefs no_auto;
  no_auto.auto_update = false;
  struct Case {
    const char* name;
    std::optional<std::string> file;  // nothing: no file at all
    bool rejected;
    LauncherPrefs expected;
  };
  const Case cases[] = {
      {"no file", std::nullopt, false, LauncherPrefs{}},
      {"an empty object", "{}", false, LauncherPrefs{}},
      {"a value", R"({"auto_update": false})", false, no_auto},
      {"a trailing comma", R"({"auto_update": false,})", true, LauncherPrefs{}},
      {"an empty file", "", true, LauncherPrefs{}},
      {"a megabyte exactly", one_mib_object, false, no_auto},
      {"one byte more", one_mib_object + " ", true, LauncherPrefs{}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.file) write_text(dir / "launcher.json", *c.file);
    // The flag starts as the opposite of the expected answer, so each case proves the loader
    // writes it rather than leaving it untouched.
    bool rejected = !c.rejected;
    EXPECT_EQ(load_launcher_prefs(dir / "launcher.json", &rejected), c.expected) << c.name;
    EXPECT_EQ(rejected, c.rejected) << c.name;
  }
  // A folder in the file's place holds nothing to keep.
  TempDir dir;
  std::filesystem::create_directory(dir / "launcher.json");
  // It starts true and must come back false: a folder counts as nothing to keep, not as a rejected
  // file.
  bool rejected = true;
  EXPECT_EQ(load_launcher_prefs(dir / "launcher.json", &rejected), LauncherPrefs{});
  EXPECT_FALSE(rejected);
}

// Whatever the file holds, reading it holds a few megabytes at most: neither its size, nor
// its depth, nor the number of values it skips shows in what the load holds.
TEST(LoadLauncherPrefs, AnyFileLoadsWithinAFewMegabytes) {
  // Repeating ",0" until within 64 bytes of 1 MiB gives about half a million skipped numbers. The
  // auto_update after the array proves the reader still reaches later members.
  std::string zeros = "{\"x\": [0";
  while (zeros.size() < (1 << 20) - 64)
    zeros += ",0";
  zeros += "], \"auto_update\": false}";
  LauncherPrefs no_auto;
  no_auto.auto_update = false;
  struct Case {
    const char* name;
    std::string file;
    uint64_t padded_to;  // the file's size, the rest read as NUL bytes; 0: as written
    LauncherPrefs expected;
  };
  const Case cases[] = {
      {"a million arrays opened within 1 MiB", std::string(1 << 20, '['), 0, LauncherPrefs{}},
      {"half a million values skipped within 1 MiB", zeros, 0, no_auto},
      {"two million arrays opened in 2 MB", std::string(2000000, '['), 0, LauncherPrefs{}},
      {"300 MB", "{}", 300000000, LauncherPrefs{}},
  };
  for (const Case& c : cases) {
    TempDir dir;
    write_text(dir / "launcher.json", c.file);
    // resize_file extends the file with zero bytes, so the 300 MB case costs only a resize to
    // create.
    if (c.padded_to != 0) std::filesystem::resize_file(dir / "launcher.json", c.padded_to);
      // The peak is read from Linux's /proc; the sanitizers hold freed memory back on purpose.
#if defined(_WIN32) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    EXPECT_EQ(load_launcher_prefs(dir / "launcher.json"), c.expected) << c.name;
#else
    // Resetting the peak first means the later peak reflects this load alone. Growth is the peak
    // minus the starting resident size and must stay below 32 MiB (32u << 20).
    ASSERT_TRUE(testing::reset_peak_resident_memory());
    const uint64_t before = testing::resident_bytes();
    EXPECT_EQ(load_launcher_prefs(dir / "launcher.json"), c.expected) << c.name;
    const uint64_t growth = testing::peak_resident_bytes() - before;
    EXPECT_LT(growth, 32u << 20) << c.name << ": " << growth / 1024 << " KiB";
#endif
  }
}

TEST(KeepRejectedLauncherPrefs, MovesTheFileAsideOverAnOlderOneAndFlushesTheFolder) {
  TempDir dir;
  write_text(dir / "launcher.json", R"({"game_dir": "/g",})");
  write_text(dir / "launcher.json.bad", "an older one");
  EXPECT_EQ(rejected_launcher_prefs_path(dir / "launcher.json"), dir / "launcher.json.bad");
  // The log records durable steps from its construction onward. Exactly two are expected: the
  // rename onto the .bad name, then a flush of the containing folder.
  testing::DurableStepLog log;
  // The older launcher.json.bad is replaced: afterwards it is the only name left and holds the
  // rejected text.
  ASSERT_TRUE(keep_rejected_launcher_prefs(dir / "launcher.json"));
  EXPECT_EQ(testing::names_in(dir.path()), std::vector<std::string>{"launcher.json.bad"});
  EXPECT_EQ(testing::read_text(dir / "launcher.json.bad"), R"({"game_dir": "/g",})");
  std::vector<platform::DurableStepNote> steps = log.notes();
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].step, platform::DurableStep::kRenamed);
  EXPECT_EQ(steps[0].renamed_to, dir / "launcher.json.bad");
  EXPECT_EQ(steps[1].step, platform::DurableStep::kFolderFlushed);
  EXPECT_EQ(steps[1].path, dir.path());

  // Nothing left to keep is no error, and makes nothing.
  std::filesystem::remove(dir / "launcher.json.bad");
  // With no launcher.json present, keeping succeeds and creates nothing.
  ASSERT_TRUE(keep_rejected_launcher_prefs(dir / "launcher.json"));
  EXPECT_TRUE(testing::names_in(dir.path()).empty());

  // A file that cannot be kept is named, and stays where it is.
  write_text(dir / "launcher.json", "{,}");
  // Writing a file inside launcher.json.bad makes it a non-empty directory, so the rename cannot
  // replace it.
  write_text(dir / "launcher.json.bad" / "inside", "");
  Result<void> kept = keep_rejected_launcher_prefs(dir / "launcher.json");
  ASSERT_FALSE(kept);
  // The message names both file names and ends with the system's is-a-directory text.
  EXPECT_EQ(kept.error(), "launcher.json could not be kept as launcher.json.bad: " +
                              testing::is_a_directory_text());
  // After the failed keep, the rejected file is still in place, byte for byte.
  EXPECT_EQ(testing::read_text(dir / "launcher.json"), "{,}");
}

TEST(LoadLauncherPrefs, KeyCaseMattersAndUnknownCaseVariantsAreSkipped) {
  LauncherPrefs prefs = prefs_from(R"({"Auto_Update": false, "SKIP_LAUNCHER": true})");
  EXPECT_EQ(prefs, LauncherPrefs{});
}

TEST(LoadLauncherPrefs, AFolderInPlaceOfTheFileGivesDefaults) {
  TempDir dir;
  std::filesystem::create_directory(dir / "launcher.json");
  EXPECT_EQ(load_launcher_prefs(dir / "launcher.json"), LauncherPrefs{});
}

// Each refused document is put inside an otherwise valid file as well, so a reader that
// accepted it would show a changed value rather than the defaults.
size_t expect_malformed_documents_give_defaults(const std::vector<testing::JsonCase>& cases) {
  // Only refused documents are counted, so the callers' thresholds (over 50, over 150) show that
  // the case lists really held that many.
  size_t checked = 0;
  for (const testing::JsonCase& c : cases) {
    if (c.well_formed) continue;
    EXPECT_EQ(prefs_from(c.document), LauncherPrefs{}) << c.name;
    // Inside the wrapper, a reader that skipped the bad member leniently would show auto_update as
    // false rather than the defaults.
    EXPECT_EQ(prefs_from("{\"auto_update\": false, \"x\": " + c.document + "}"), LauncherPrefs{})
        << c.name << " as a member";
    ++checked;
  }
  LauncherPrefs changed;
  changed.auto_update = false;
  // Control case: a valid member in the same place does change the value, so the defaults above
  // come from rejection and not from the wrapper.
  EXPECT_EQ(prefs_from("{\"auto_update\": false, \"x\": {}}"), changed);
  return checked;
}

TEST(LoadLauncherPrefs, EveryRejectedDocumentOfTheProjectsOwnCasesGivesDefaults) {
  EXPECT_GT(expect_malformed_documents_give_defaults(testing::own_json_cases()), 50u);
}

// Documents made by others that strict JSON must refuse, when the shared JSON test suite lies
// beside the project.
TEST(LoadLauncherPrefs, EveryRejectedSuiteDocumentGivesDefaults) {
  std::optional<std::vector<testing::JsonCase>> suite = testing::json_test_suite_cases();
  // The suite is optional, so when it is absent only the project's own cases have run.
  if (!suite) {
    GTEST_SKIP() << "the JSON test suite is not at " << testing::json_test_suite_dir()
                 << "; only the project's own cases ran";
  }
  std::cout << "JSON test suite: " << suite->size() << " files from "
            << testing::json_test_suite_dir() << "\n";
  EXPECT_GT(expect_malformed_documents_give_defaults(*suite), 150u);
}

TEST(SaveLauncherPrefs, WritesTheExactPrettyForm) {
  TempDir dir;
  // The expected text is two-space indented, has keys in a fixed order, and ends at "}" with no
  // trailing newline.
  ASSERT_TRUE(save_launcher_prefs(LauncherPrefs{}, dir / "launcher.json"));
  EXPECT_EQ(testing::read_text(dir / "launcher.json"),
            "{\n"
            "  \"skip_launcher\": false,\n"
            "  \"auto_update\": true,\n"
            "  \"skip_videos\": false,\n"
            "  \"manifest_url\": \"" +
                LauncherPrefs::default_manifest_url() +
                "\",\n"
                "  \"wine_binary\": \"\",\n"
                "  \"game_dir\": \"\"\n"
                "}");
}

TEST(SaveLauncherPrefs, RoundTripsEscapesAndReplacesUnknownKeys) {
  TempDir dir;
  write_text(dir / "launcher.json", R"({"extra": 1, "skip_videos": true})");
  LauncherPrefs prefs = load_launcher_prefs(dir / "launcher.json");
  // The value holds a backslash, quotes, a tab and é. The search below expects backslash, quote
  // and tab escaped, with é written as raw UTF-8.
  prefs.wine_binary = "C:\\Proton \"8\"\t\u00e9";
  prefs.game_dir = "/games/Burnout Paradise";
  ASSERT_TRUE(save_launcher_prefs(prefs, dir / "launcher.json"));
  std::string text = testing::read_text(dir / "launcher.json");
  // The unknown key "extra" is dropped on save; only the six known fields are written.
  EXPECT_EQ(text.find("extra"), std::string::npos);
  EXPECT_NE(text.find(R"("wine_binary": "C:\\Proton \"8\"\t)"
                      "\u00e9\""),
            std::string::npos)
      << text;
  EXPECT_EQ(load_launcher_prefs(dir / "launcher.json"), prefs);
}

TEST(SaveLauncherPrefs, ReportsTheSystemErrorAndKeepsAReadOnlyFile) {
  TempDir dir;
  write_text(dir / "launcher.json", "{}");
  // With the file read-only, the save fails with the system's access-denied text and the old "{}"
  // survives.
  std::filesystem::permissions(dir / "launcher.json", std::filesystem::perms::owner_read);
  Result<void> saved = save_launcher_prefs(LauncherPrefs{}, dir / "launcher.json");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), testing::access_denied_text());
  EXPECT_EQ(testing::read_text(dir / "launcher.json"), "{}");
}

TEST(ResolveGameDir, CommandLineThenExistingPreferenceThenLauncherFolder) {
  TempDir dir;
  std::filesystem::create_directory(dir / "game");
  write_text(dir / "a-file", "");
  // The launcher folder is the fallback when neither the command line nor the preference settles
  // the choice.
  std::filesystem::path launcher_folder = platform::launcher_folder();
  std::string game = (dir / "game").string();

  struct Case {
    const char* name;
    std::optional<std::string> cli;
    std::string preferred;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {"command line wins, even missing", (dir / "missing").string(), game, dir / "missing"},
      {"command line used untrimmed", " " + game, "", " " + game},
      {"empty command line value", std::string(), game, ""},
      {"preference trimmed", std::nullopt, " \t" + game + "\u3000\n", game},
      {"preference names a file", std::nullopt, (dir / "a-file").string(), launcher_folder},
      {"preference missing", std::nullopt, (dir / "missing").string(), launcher_folder},
      {"preference blank", std::nullopt, "  ", launcher_folder},
      {"no preference", std::nullopt, "", launcher_folder},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(resolve_game_dir(c.cli, c.preferred), c.expected) << c.name;
  }
}

TEST(ResolveGameDir, FollowsALinkToAFolder) {
#if defined(_WIN32)
  // GTEST_SKIP returns from the test body, so the lines after it do not run on Windows.
  GTEST_SKIP() << "Wine cannot make symbolic links";
#endif
  TempDir dir;
  std::filesystem::create_directory(dir / "game");
  std::filesystem::create_directory_symlink(dir / "game", dir / "link");
  // The link's own path is returned, not the folder it points to.
  EXPECT_EQ(resolve_game_dir(std::nullopt, (dir / "link").string()), dir / "link");
}

}  // namespace
}  // namespace vellomar
