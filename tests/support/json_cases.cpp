/*
 * Builds the JSON documents the readers' tests check, each paired with whether it must be read or
 * refused. `own_json_cases` returns a fixed table grouped by category, with the deepest nesting
 * cases added at the end. `json_test_suite_cases` loads the shared suite's files from disk when
 * the folder exists. It returns them sorted by name so that test order and names stay the same
 * from run to run.
 */
#include "support/json_cases.h"

#include <algorithm>

#include "support/test_support.h"

namespace vellomar::testing {

std::vector<JsonCase> own_json_cases() {
  // A literal such as "{}\0" turned into std::string through const char* would stop at the NUL.
  // Appending this one-byte string gives the three-byte document "{}" followed by NUL.
  const std::string nul(1, '\0');
  // Entries that give only a name and a document take the default `well_formed = false`, so every
  // refused case is listed without a flag and only accepted ones end with `true`.
  std::vector<JsonCase> cases = {
      // trailing data
      {"trailing data: a second object", "{} {}"},
      {"trailing data: a word", "[1] x"},
      {"trailing data: a closing bracket", "[]]"},
      {"trailing data: a second string", "\"a\" \"b\""},
      {"trailing data: a second number", "1 2"},
      {"trailing data: a NUL byte", "{}" + nul},
      {"trailing data: a comma", "[1],"},
      {"trailing data: a comment", "[1] // note"},
      {"trailing data: no-break space", "{}\xC2\xA0"},
      // bad numbers
      {"bad number: leading zero", "[01]"},
      {"bad number: negative leading zero", "[-01]"},
      {"bad number: point without fraction", "[1.]"},
      {"bad number: point without whole part", "[.5]"},
      {"bad number: plus sign", "[+1]"},
      {"bad number: exponent without digits", "[1e]"},
      {"bad number: signed exponent without digits", "[1e+]"},
      {"bad number: hexadecimal", "[0x10]"},
      {"bad number: NaN", "[NaN]"},
      {"bad number: Infinity", "[-Infinity]"},
      {"bad number: space after minus", "[- 1]"},
      {"bad number: two points", "[1.5.2]"},
      {"bad number: fullwidth digit", "[\xEF\xBC\x91]"},
      // bad escapes
      {"bad escape: \\x", "[\"\\x41\"]"},
      {"bad escape: \\a", "[\"\\a\"]"},
      {"bad escape: short \\u", "[\"\\u12\"]"},
      {"bad escape: \\u with letters", "[\"\\uZZZZ\"]"},
      {"bad escape: capital \\U", "[\"\\U0041\"]"},
      {"bad escape: backslash at the end", "[\"\\\"]"},
      {"bad escape: surrogate then an incomplete escape", "[\"\\uD800\\u\"]"},
      {"bad escape: escaped tab character", "[\"\\\t\"]"},
      // bad UTF-8
      {"bad UTF-8: stray byte", "[\"\xFF\"]"},
      {"bad UTF-8: overlong slash", "[\"\xC0\xAF\"]"},
      {"bad UTF-8: encoded surrogate", "[\"\xED\xA0\x80\"]"},
      {"bad UTF-8: Latin-1 text", "[\"caf\xE9\"]"},
      {"bad UTF-8: sequence cut short", "[\"\xC2\"]"},
      {"bad UTF-8: beyond U+10FFFF", "[\"\xF4\x90\x80\x80\"]"},
      {"bad UTF-8: outside a string", "\xFF"},
      {"bad UTF-8: in a key", "{\"\xE9\": 1}"},
      // unclosed structures
      {"unclosed: array", "["},
      {"unclosed: object", "{"},
      {"unclosed: array after a comma", "[1,"},
      {"unclosed: object after a colon", "{\"a\":"},
      {"unclosed: object after a key", "{\"a\""},
      {"unclosed: string", "[\"abc"},
      {"unclosed: array closed by a brace", "[}"},
      {"unclosed: object closed by a bracket", "{\"a\": [}"},
      {"unclosed: nothing at all", ""},
      {"unclosed: white space only", " \r\n"},
      // nesting
      {"nesting: 100000 arrays opened, none closed", std::string(100000, '[')},
      {"nesting: one close missing", "[[[]]"},
      {"nesting: one close too many", "[[]]]"},
      // byte-order marks
      {"byte-order mark: before an object", "\xEF\xBB\xBF{}"},
      {"byte-order mark: alone", "\xEF\xBB\xBF"},
      {"byte-order mark: incomplete", "\xEF\xBB{}"},
      // other faults of form
      {"form: trailing comma in an array", "[1,]"},
      {"form: trailing comma in an object", "{\"a\": 1,}"},
      {"form: single quotes", "['a']"},
      {"form: unquoted key", "{a: 1}"},
      {"form: raw tab in a string", "[\"a\tb\"]"},
      {"form: raw line feed in a string", "[\"a\nb\"]"},
      {"form: capitalised literal", "[True]"},
      {"form: cut literal", "[nul]"},
      {"form: form feed as white space", "[\f]"},
      {"form: comment before the value", "/* c */ {}"},

      // well-formed documents
      {"well-formed: white space around the value", " \t\r\n[] \t\r\n", true},
      {"well-formed: numbers", "[0, -0, 1.5e3, 1E-2, 18446744073709551616, -9223372036854775809]",
       true},
      {"well-formed: every escape", "[\"\\u0041\\n\\t\\\"\\\\\\/\\b\\f\\r\"]", true},
      {"well-formed: surrogate pair", "[\"\\uD83D\\uDE00\"]", true},
      {"well-formed: UTF-8 text", "[\"caf\xC3\xA9 \xF0\x9F\x98\x80\"]", true},
      {"well-formed: empty containers", "{\"a\": [], \"b\": {}}", true},
      {"well-formed: literals", "[true, false, null]", true},
      {"duplicate members: the same key twice", "{\"a\": 1, \"a\": 2}", true},
      {"duplicate members: a record field twice", "{\"version\": \"1\", \"version\": \"2\"}", true},
  };
  // Nesting that closes again is read up to the readers' limit of 512 levels (511 here, so that
  // a case still fits inside a member); past it a document is refused however well-formed.
  std::string deep_objects;
  // Each pass adds the six characters {"a": and one more level of object. 500 passes give 3000
  // characters, and then "1" and 500 closing braces give a 3501-character document nested 500
  // deep.
  for (int i = 0; i < 500; ++i)
    deep_objects += "{\"a\": ";
  deep_objects += "1" + std::string(500, '}');
  // 511 brackets each way make 511 levels, one under the limit, so this case must be read. The
  // 513-level case below is well-formed JSON but must be refused.
  cases.push_back(
      {"nesting: 511 arrays, all closed", std::string(511, '[') + std::string(511, ']'), true});
  cases.push_back({"nesting: 500 objects, all closed", deep_objects, true});
  cases.push_back(
      {"nesting: 513 arrays, all closed", std::string(513, '[') + std::string(513, ']'), false});
  return cases;
}

std::filesystem::path json_test_suite_dir() {
  return shared_testdata_dir() / "json-test-suite" / "test_parsing";
}

std::optional<std::vector<JsonCase>> json_test_suite_cases() {
  std::filesystem::path folder = json_test_suite_dir();
  // nullopt, not an empty list, tells callers the suite is absent. A folder that exists but holds
  // no n_ or y_ files gives an empty list instead.
  if (!std::filesystem::is_directory(folder)) return std::nullopt;
  std::vector<JsonCase> cases;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename().string();
    // Files with any other prefix, such as i_, and files without a prefix are skipped. The verdict
    // comes from the prefix alone: y_ means well-formed.
    if (!name.starts_with("n_") && !name.starts_with("y_")) continue;
    cases.push_back({name, read_text(entry.path()), name.starts_with("y_")});
  }
  // directory_iterator gives entries in no set order, so sorting by file name fixes the order.
  // Names cannot repeat within one folder.
  std::sort(cases.begin(), cases.end(),
            [](const JsonCase& a, const JsonCase& b) { return a.name < b.name; });
  return cases;
}

}  // namespace vellomar::testing
