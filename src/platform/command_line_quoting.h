#pragma once

// Windows hands a new process one command-line text, which the program's C runtime splits
// into arguments again. These build that text so that each argument comes out exactly as it
// went in. Pure functions, so both builds can test them.

#include <string>
#include <vector>

namespace vellomar::platform {

// One argument as the C runtime's splitting rules give it back: unquoted when it has no
// space, tab, line feed, vertical tab or quotation mark and is not empty; otherwise in
// quotation marks, with each quotation mark escaped by a backslash and the backslashes before
// a quotation mark (or the closing one) doubled.
std::wstring quote_argument(const std::wstring& argument);

// The program path in quotation marks (the first word follows simpler rules: no escapes, and
// a path holds no quotation mark), then each argument quoted, separated by spaces.
std::wstring build_command_line(const std::wstring& program,
                                const std::vector<std::wstring>& arguments);

}  // namespace vellomar::platform
