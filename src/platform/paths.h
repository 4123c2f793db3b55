#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"

namespace vellomar::platform {

// Full path of the running executable.
Result<std::filesystem::path> current_executable_path();

// The process's current working folder.
Result<std::filesystem::path> current_directory();

// The folder holding the running executable; else the current folder; else ".".
std::filesystem::path launcher_folder();

// The longest path the system's calls take whole and the longest name of one file or folder in
// it, in units of a path's native text (bytes on Linux, UTF-16 units on Windows): 4,095 and
// 255 (NAME_MAX) on Linux, PATH_MAX with its closing NUL left out; 259 and 255 (what NTFS
// takes) on Windows, MAX_PATH being the limit for a program that does not declare itself aware
// of longer paths.
size_t longest_path();
size_t longest_name();

// True when `path` is short enough for the system's calls to take it whole.
inline bool fits_path_limit(const std::filesystem::path& path) {
  return path.native().size() <= longest_path();
}

// True when `name`, one file or folder name, is no longer than longest_name().
inline bool fits_name_limit(const std::filesystem::path& name) {
  return name.native().size() <= longest_name();
}

// The longest start of `name` that takes at most `units` units of its native text without
// cutting a character in two (a UTF-8 sequence on Linux, a surrogate pair on Windows).
std::filesystem::path name_start(const std::filesystem::path& name, size_t units);

// The program's arguments after the program name, as UTF-8 texts.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// The running process's own arguments after the program name, exactly as it was started with
// them; for code that has no access to main's argv.
Result<std::vector<std::string>> current_process_arguments();

}  // namespace vellomar::platform
