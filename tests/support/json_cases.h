#pragma once

// Documents that the JSON readers must refuse or accept. The project carries its own table,
// by category; the shared JSON test suite adds its files when it lies beside the project.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vellomar::testing {

struct JsonCase {
  std::string name;  // "category: what", or the suite's file name
  std::string document;
  bool well_formed = false;  // strict JSON within the readers' nesting limit: to be read
};

// The project's own table: trailing data, bad numbers, bad escapes, bad UTF-8, unclosed
// structures, nesting, duplicate members, byte-order marks, and a few more faults of form.
std::vector<JsonCase> own_json_cases();

// Where the shared suite's parsing cases would be.
std::filesystem::path json_test_suite_dir();

// The shared suite's malformed (n_) and well-formed (y_) files; nothing when the suite is not
// there. Its implementation-defined (i_) files are left out.
std::optional<std::vector<JsonCase>> json_test_suite_cases();

}  // namespace vellomar::testing
