#include "platform/paths.h"

#include <system_error>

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

std::filesystem::path launcher_folder() {
  if (auto executable = current_executable_path()) {
    std::filesystem::path folder = executable->parent_path();
    if (!folder.empty()) return folder;
  }
  if (auto here = current_directory()) return *here;
  return ".";
}

std::vector<std::string> command_line_arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i)
    arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace vellomar::platform
