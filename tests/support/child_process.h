#pragma once

// Running a piece of test code in a forked child, for conditions a test must not set on
// itself, such as a file-size limit. (Dropping privileges: support/unprivileged.h.)

#include <cstdint>
#include <functional>
#include <string>

namespace vellomar::testing {

// Runs `work` in a forked child and gives the text it returned ("child failed" when the
// child ended without answering). `work` must not use the test framework's assertions.
std::string run_in_child(const std::function<std::string()>& work);

// Runs `work` in a forked child whose files may grow to `bytes` at the most: a write past the
// limit fails with "File too large" instead of ending the child.
std::string run_with_file_size_limit(uint64_t bytes, const std::function<std::string()>& work);

}  // namespace vellomar::testing
