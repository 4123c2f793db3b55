// The strict readers of the release manifest and the runtime state, and the state file's form.

#include <gtest/gtest.h>

#include <iostream>
#include <optional>
#include <vector>

#include <filesystem>
#include <memory>

#include "support/json_cases.h"
#include "support/test_support.h"
#include "updater/release_manifest.h"
#include "updater/runtime_state.h"

namespace vellomar {
namespace {

// The smallest runtime entry the reader accepts: only the three required texts, so its size and
// filename take their defaults of 0 and "".
const char* const kRuntime = R"({"version": "2.0.0", "url": "https://x/r.zip", "sha256": "ab"})";

// Builds a manifest whose top-level members are schema, updated_at, then `more`, launcher and
// runtime. `more` must end in ", " or be empty, which drops the changelog. For example,
// manifest_with("{}") gives {"schema": 1, "updated_at": "2025-06-01", "changelog": "notes",
// "launcher": {}, "runtime": {...}}.
std::string manifest_with(const std::string& launcher, const std::string& runtime = kRuntime,
                          const std::string& more = R"("changelog": "notes", )") {
  return R"({"schema": 1, "updated_at": "2025-06-01", )" + more + R"("launcher": )" + launcher +
         R"(, "runtime": )" + runtime + "}";
}

// Whether the text is refused, and with which message start (the reader adds a position).
struct ErrorCase {
  const char* what;
  // The whole text handed to the reader, built per case, so it is owned here rather than pointed
  // at.
  std::string json;
  const char* error;  // nullptr: read without error
};

// Record must offer a static deserialize(text) that returns Result<Record>; ReleaseManifest,
// ArtifactInfo and InstalledRuntimeState all do.
template <typename Record>
void expect_cases(const std::vector<ErrorCase>& cases) {
  for (const ErrorCase& c : cases) {
    // The message after << is only built when an expectation fails, so read.error() is read only
    // on a failed read.
    Result<Record> read = Record::deserialize(c.json);
    if (c.error == nullptr) {
      EXPECT_TRUE(read) << c.what << ": " << read.error();
    } else {
      // ASSERT ends this helper at the first wrongly accepted case, before error() could be asked
      // of a successful read.
      ASSERT_FALSE(read) << c.what;
      EXPECT_EQ(read.error().rfind(c.error, 0), 0u) << c.what << ": " << read.error();
    }
  }
}

TEST(ReleaseManifestReader, ReadsEveryFieldInEitherOrder) {
  // Keys are given in reverse order. size is the largest u64 and schema the largest u32. An empty
  // sha256 is kept as it is, and "AB" keeps its case. linux_x64 is in the five-value array form,
  // read by position.
  const char* json = R"({
    "runtime": {"filename": "r.zip", "size": 18446744073709551615, "sha256": "AB",
                "url": "https://x/r.zip", "version": "2.0.0"},
    "launcher": {"windows_x64": {"version": "1.1.0", "url": "https://x/l.exe", "sha256": ""},
                 "linux_x64": ["1.2.0", "https://x/l", "cd", 7, "vellomar"]},
    "changelog": "Zoë's notes\n", "updated_at": "2025-06-01T00:00:00Z", "schema": 4294967295})";
  Result<ReleaseManifest> read = ReleaseManifest::deserialize(json);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->schema, 4294967295u);
  EXPECT_EQ(read->updated_at, "2025-06-01T00:00:00Z");
  EXPECT_EQ(read->changelog, "Zoë's notes\n");
  EXPECT_EQ(read->runtime,
            (ArtifactInfo{"2.0.0", "https://x/r.zip", "AB", 18446744073709551615u, "r.zip"}));
  EXPECT_EQ(read->launcher.windows_x64, (ArtifactInfo{"1.1.0", "https://x/l.exe", "", 0, ""}));
  EXPECT_EQ(read->launcher.linux_x64, (ArtifactInfo{"1.2.0", "https://x/l", "cd", 7, "vellomar"}));

  // The array form of a manifest is read by position: schema, updated_at, changelog, launcher,
  // runtime. A launcher of two nulls leaves both platforms absent, and a runtime of three strings
  // leaves size and filename at their defaults.
  Result<ReleaseManifest> as_array = ReleaseManifest::deserialize(
      R"([7, "t", "n", [null, null], ["2.0.0", "https://x/r.zip", "ab"]])");
  ASSERT_TRUE(as_array) << as_array.error();
  EXPECT_EQ(as_array->schema, 7u);
  EXPECT_EQ(as_array->changelog, "n");
  EXPECT_FALSE(as_array->launcher.linux_x64 || as_array->launcher.windows_x64);
  EXPECT_EQ(as_array->runtime.version, "2.0.0");
}

TEST(ReleaseManifestReader, OptionalMembersTakeTheirDefaultsAndNullIsNoText) {
  struct Case {
    const char* what;
    std::string json;
    bool windows_present;
    std::string changelog;
  };
  // null and a missing key both leave a platform absent. Unknown keys are skipped at every depth,
  // whatever they hold. "Version" differs from "version" only in case, so it counts as unknown.
  const Case cases[] = {
      {"windows_x64 null", manifest_with(R"({"windows_x64": null, "linux_x64": null})"), false,
       "notes"},
      {"windows_x64 missing", manifest_with("{}"), false, "notes"},
      {"windows_x64 given", manifest_with(std::string(R"({"windows_x64": )") + kRuntime + "}"),
       true, "notes"},
      {"no changelog", manifest_with("{}", kRuntime, ""), false, ""},
      {"other keys at every level",
       manifest_with(R"({"arm64": {"version": 1}, "windows_x64": null})",
                     R"({"version": "2", "url": "u", "sha256": "", "mirror": [1, {"a": []}]})",
                     R"("notes": {"deep": [[{"x": null}], "y"]}, "Version": 3, )"),
       false, ""},
  };
  for (const Case& c : cases) {
    Result<ReleaseManifest> read = ReleaseManifest::deserialize(c.json);
    ASSERT_TRUE(read) << c.what << ": " << read.error();
    EXPECT_EQ(read->launcher.windows_x64.has_value(), c.windows_present) << c.what;
    EXPECT_EQ(read->changelog, c.changelog) << c.what;
  }
}

TEST(ReleaseManifestReader, RefusesMistypedMissingRepeatedAndSurplusMembers) {
  // A null is refused where a record or a string is required. A key given twice is refused even
  // when both values match. A byte-order mark, and anything after the first value, are refused
  // too.
  expect_cases<ReleaseManifest>({
      {"launcher null", manifest_with("null"),
       "invalid type: null, expected struct LauncherArtifacts"},
      {"runtime null", manifest_with("{}", "null"),
       "invalid type: null, expected struct ArtifactInfo"},
      {"launcher a string", manifest_with("\"x\""),
       "invalid type: string \"x\", expected struct LauncherArtifacts"},
      {"windows_x64 a number", manifest_with(R"({"windows_x64": 5})"),
       "invalid type: integer `5`, expected struct ArtifactInfo"},
      {"changelog null", manifest_with("{}", kRuntime, R"("changelog": null, )"),
       "invalid type: null, expected a string"},
      {"no runtime", R"({"schema": 1, "updated_at": "t", "launcher": {}})",
       "missing field `runtime`"},
      {"nothing at all", "{}", "missing field `schema`"},
      {"schema repeated with the same value", manifest_with("{}", kRuntime, R"("schema": 1, )"),
       "duplicate field `schema`"},
      {"an array whose second value is no text", "[1, 2]",
       "invalid type: integer `2`, expected a string"},
      {"a number", "5", "invalid type: integer `5`, expected struct ReleaseManifest"},
      {"array that stops after updated_at", R"([1, "t"])",
       "invalid length 2, expected struct ReleaseManifest with 5 elements"},
      {"launcher array of one", manifest_with("[null]"),
       "invalid length 1, expected struct LauncherArtifacts with 2 elements"},
      {"byte-order mark", "\xEF\xBB\xBF" + manifest_with("{}"), "byte-order mark"},
      {"a second value", manifest_with("{}") + " {}", "parse error"},
      {"text after it", manifest_with("{}") + " x", "parse error"},
  });
  struct Schema {
    const char* value;
    const char* error;
  };
  // schema is a u32. 4294967296 is one past its top and -1 is below zero, so both fail as values.
  // 1.0 and 1e2 are whole numbers but written as floating point, and that type is refused.
  for (const Schema& s : std::initializer_list<Schema>{
           {"0", nullptr},
           {"4294967295", nullptr},
           {"4294967296", "invalid value: integer `4294967296`, expected u32"},
           {"-1", "invalid value: integer `-1`, expected u32"},
           {"1.0", "invalid type: floating point `1.0`, expected u32"},
           {"1e2", "invalid type: floating point `1e2`, expected u32"},
           {"\"1\"", "invalid type: string \"1\", expected u32"},
       }) {
    // Only schema varies; the rest is the smallest manifest that reads cleanly.
    std::string json = R"({"schema": )" + std::string(s.value) +
                       R"(, "updated_at": "t", "launcher": {}, "runtime": )" + kRuntime + "}";
    expect_cases<ReleaseManifest>({{s.value, json, s.error}});
  }
}

TEST(ArtifactInfoReader, AppliesTheRecordRules) {
  // The array form needs at least the three required strings and takes at most five values.
  // 18446744073709551616 is one past the u64 range and is reported as a floating point type, not
  // as an out-of-range value.
  expect_cases<ArtifactInfo>({
      {"no size and filename", R"({"version": "1", "url": "u", "sha256": "s"})", nullptr},
      {"largest size",
       R"({"version": "1", "url": "u", "sha256": "s", "size": 18446744073709551615})", nullptr},
      {"size -1", R"({"version": "1", "url": "u", "sha256": "s", "size": -1})",
       "invalid value: integer `-1`, expected u64"},
      {"size 1.5", R"({"version": "1", "url": "u", "sha256": "s", "size": 1.5})",
       "invalid type: floating point `1.5`, expected u64"},
      {"size as text", R"({"version": "1", "url": "u", "sha256": "s", "size": "5"})",
       "invalid type: string \"5\", expected u64"},
      {"size beyond 64 bits",
       R"({"version": "1", "url": "u", "sha256": "s", "size": 18446744073709551616})",
       "invalid type: floating point `18446744073709551616`, expected u64"},
      {"Version with a capital V", R"({"Version": "1", "url": "u", "sha256": "s"})",
       "missing field `version`"},
      {"neither url nor sha256", R"({"version": "1"})", "missing field `url`"},
      {"the same key twice, same value", R"({"version": "1", "url": "u", "version": "1"})",
       "duplicate field `version`"},
      {"sha256 null", R"({"version": "1", "url": "u", "sha256": null})",
       "invalid type: null, expected a string"},
      {"three strings", R"(["1", "u", "s"])", nullptr},
      {"four values", R"(["1", "u", "s", 9])", nullptr},
      {"two strings", R"(["1", "u"])",
       "invalid length 2, expected struct ArtifactInfo with 5 elements"},
      {"empty array", "[]", "invalid length 0, expected struct ArtifactInfo with 5 elements"},
      {"six values", R"(["1", "u", "s", 9, "f", "extra"])",
       "invalid length: more than 5 elements, expected struct ArtifactInfo with 5 elements"},
      {"a boolean", "true", "invalid type: boolean `true`, expected struct ArtifactInfo"},
  });
  // Three strings leave size 0 and filename "", the same defaults as an object without those keys.
  Result<ArtifactInfo> short_form = ArtifactInfo::deserialize(R"(["1", "u", "s"])");
  ASSERT_TRUE(short_form);
  EXPECT_EQ(*short_form, (ArtifactInfo{"1", "u", "s", 0, ""}));
  Result<ArtifactInfo> no_defaults =
      ArtifactInfo::deserialize(R"({"version": "1", "url": "u", "sha256": "s"})");
  ASSERT_TRUE(no_defaults);
  EXPECT_EQ(no_defaults->size, 0u);
  EXPECT_EQ(no_defaults->filename, "");
}

TEST(RecordReaders, ErrorsCarryThePositionReached) {
  // The position points at the repeated key: the second line starts with a space, so that key's
  // closing quote is column 10.
  Result<ArtifactInfo> repeated =
      ArtifactInfo::deserialize("{\"version\": \"1\",\n \"version\": \"1\"}");
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error(), "duplicate field `version` at line 2 column 10");
  Result<ArtifactInfo> syntax = ArtifactInfo::deserialize("{\"version\": \"1\",\n oops}");
  ASSERT_FALSE(syntax);
  // Only the line is checked for a syntax error, not the exact column.
  EXPECT_NE(syntax.error().find("line 2"), std::string::npos) << syntax.error();
}

TEST(InstalledRuntimeStateReader, NeedsAllThreeTexts) {
  // All three fields are required strings, and an empty sha256 counts. In the array form, an
  // object where a string belongs is reported as a map. Text of only blanks is a parse error, not
  // a missing record.
  expect_cases<InstalledRuntimeState>({
      {"all three", R"({"installed_at": "t", "sha256": "", "version": "1"})", nullptr},
      {"array of three", R"(["1", "s", "t"])", nullptr},
      {"no installed_at", R"({"version": "1", "sha256": "s"})", "missing field `installed_at`"},
      {"array of two", R"(["1", "s"])",
       "invalid length 2, expected struct InstalledRuntimeState with 3 elements"},
      {"version a number", R"({"version": 5, "sha256": "s", "installed_at": "t"})",
       "invalid type: integer `5`, expected a string"},
      {"an array of objects", "[{}]", "invalid type: map, expected a string"},
      {"a string", "\"1.0\"",
       "invalid type: string \"1.0\", expected struct InstalledRuntimeState"},
      {"blank", "  ", "parse error"},
  });
}

// Every malformed document is refused, also when it hides inside a member the reader would
// otherwise skip; every well-formed one fails, if at all, only on the record rules.
void expect_record_readers_follow(const std::vector<testing::JsonCase>& cases, size_t& malformed,
                                  size_t& well_formed) {
  // The messages the record rules give. Any other error on a well-formed document, such as "parse
  // error", would mean valid JSON was refused as syntax.
  const char* const record_errors[] = {"invalid type: ", "invalid value: ", "invalid length",
                                       "missing field `", "duplicate field `"};
  for (const testing::JsonCase& c : cases) {
    const std::string& name = c.name;
    const std::string& document = c.document;
    if (!c.well_formed) {
      ++malformed;
      EXPECT_FALSE(ReleaseManifest::deserialize(document)) << name;
      EXPECT_FALSE(InstalledRuntimeState::deserialize(document)) << name;
      // A malformed value placed in an unknown member must still sink the whole document, so
      // skipping a member still parses it fully.
      EXPECT_FALSE(ReleaseManifest::deserialize(
          manifest_with("{}", kRuntime, "\"notes\": " + document + ", ")))
          << name;
      // The same check for the state record, with "x" as the member the reader skips.
      EXPECT_FALSE(InstalledRuntimeState::deserialize(
          R"({"version": "1", "sha256": "", "installed_at": "t", "x": )" + document + "}"))
          << name;
    } else {
      ++well_formed;
      Result<ReleaseManifest> manifest = ReleaseManifest::deserialize(document);
      Result<InstalledRuntimeState> state = InstalledRuntimeState::deserialize(document);
      // Each pointer is null for a read that succeeded, so one loop checks whichever of the two
      // reads failed.
      for (const std::string* error :
           {manifest ? nullptr : &manifest.error(), state ? nullptr : &state.error()}) {
        if (error == nullptr) continue;
        bool record_error = false;
        for (const char* start : record_errors)
          record_error |= error->starts_with(start);
        EXPECT_TRUE(record_error) << name << ": " << *error;
      }
      // Inside a skipped member every well-formed value is fine.
      EXPECT_TRUE(ReleaseManifest::deserialize(
          manifest_with("{}", kRuntime, "\"notes\": " + document + ", ")))
          << name;
    }
  }
}

TEST(RecordReaders, FollowTheProjectsOwnJsonCases) {
  size_t malformed = 0;
  size_t well_formed = 0;
  expect_record_readers_follow(testing::own_json_cases(), malformed, well_formed);
  // These lower bounds keep an empty or shrunken case list from letting the test pass with nothing
  // checked.
  EXPECT_GT(malformed, 50u);
  EXPECT_GT(well_formed, 5u);
}

// The shared JSON test suite adds its files when it lies beside the project.
TEST(RecordReaders, FollowTheJsonTestSuite) {
  // The optional is empty when the suite's folder is absent, and the test is then skipped rather
  // than failed.
  std::optional<std::vector<testing::JsonCase>> suite = testing::json_test_suite_cases();
  if (!suite) {
    GTEST_SKIP() << "the JSON test suite is not at " << testing::json_test_suite_dir()
                 << "; only the project's own cases ran";
  }
  // Printing the file count makes each run show how much of the suite took part.
  std::cout << "JSON test suite: " << suite->size() << " files from "
            << testing::json_test_suite_dir() << "\n";
  size_t malformed = 0;
  size_t well_formed = 0;
  expect_record_readers_follow(*suite, malformed, well_formed);
  EXPECT_GT(malformed, 100u);
  EXPECT_GT(well_formed, 50u);
}

TEST(RuntimeStateToJson, WritesFiveLinesWithoutAFinalLineFeed) {
  // The sha256 is empty and installed_at carries nanoseconds and an offset; both are written
  // unchanged.
  InstalledRuntimeState state{"1.2.0", "", "2025-06-01T12:34:56.123456700+00:00"};
  Result<std::string> text = runtime_state_to_json(state);
  ASSERT_TRUE(text) << text.error();
  // Two-space indent, the fixed member order version, sha256, installed_at, and no line feed after
  // the closing brace.
  EXPECT_EQ(*text,
            "{\n"
            "  \"version\": \"1.2.0\",\n"
            "  \"sha256\": \"\",\n"
            "  \"installed_at\": \"2025-06-01T12:34:56.123456700+00:00\"\n"
            "}");
  // value_or({}) turns a failed read into a default state, which differs from this one, so a
  // failed read also fails the comparison.
  EXPECT_EQ(InstalledRuntimeState::deserialize(*text).value_or({}), state);
}

TEST(RuntimeStateToJson, EscapesAsTheStateFileNeeds) {
  struct Case {
    std::string value;
    std::string written;
  };
  const Case cases[] = {
      {"quote \" and backslash \\", R"("quote \" and backslash \\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {std::string("\x00\x01\x1f", 3), R"("\u0000\u0001\u001f")"},
      {"/ stays, \x7f stays, Zoë stays, 🏁 stays", "\"/ stays, \x7f stays, Zoë stays, 🏁 stays\""},
  };
  for (const Case& c : cases) {
    InstalledRuntimeState state{c.value, "ABCDEF", "t"};
    Result<std::string> text = runtime_state_to_json(state);
    ASSERT_TRUE(text) << c.written;
    EXPECT_EQ(*text, "{\n  \"version\": " + c.written +
                         ",\n  \"sha256\": \"ABCDEF\",\n  \"installed_at\": \"t\"\n}");
    EXPECT_EQ(InstalledRuntimeState::deserialize(*text).value_or({}), state) << c.written;
  }
  // A lone 0xff byte is not valid UTF-8, so no state text is written at all.
  EXPECT_FALSE(runtime_state_to_json({"\xff", "", ""}));
}

}  // namespace
}  // namespace vellomar
