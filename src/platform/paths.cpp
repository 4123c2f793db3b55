#include "platform/paths.h"

#include <system_error>

#include <limits.h>

#include "platform/files.h"
#include "platform/os_error.h"

namespace vellomar::platform {

Result<std::filesystem::path> current_executable_path() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail(os_error_text(error));
  return path;
}

Result<std::filesystem::path> current_directory() {
  std::error_code error;
  std::filesystem::path path = std::filesystem::current_path(error);
  if (error) return fail(os_error_text(error));
  return path;
}

size_t longest_path() {
  return PATH_MAX - 1;
}

size_t longest_name() {
  return NAME_MAX;
}

std::filesystem::path name_start(const std::filesystem::path& name, size_t units) {
  const std::string& text = name.native();
  if (units >= text.size()) return name;
  // A UTF-8 sequence is at most four bytes: back off over at most three continuation bytes,
  // so that a name that is not text loses no more than that.
  size_t end = units;
  for (int step = 0; step < 3 && end > 0 && (text[end] & 0xC0) == 0x80; ++step)
    --end;
  if ((text[end] & 0xC0) == 0x80) end = units;
  return std::filesystem::path(text.substr(0, end));
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i)
    arguments.emplace_back(argv[i]);
  return arguments;
}

Result<std::vector<std::string>> current_process_arguments() {
  // Each argument, empty ones included, ends in a NUL byte.
  Result<std::string> command_line = read_file("/proc/self/cmdline");
  if (!command_line) return fail(command_line.error());
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start < command_line->size()) {
    size_t end = command_line->find('\0', start);
    if (end == std::string::npos) end = command_line->size();
    arguments.push_back(command_line->substr(start, end - start));
    start = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

}  // namespace vellomar::platform
