#include "platform/paths.h"

#include <windows.h>

#include <shellapi.h>

#include "platform/os_error.h"
#include "platform/wide_text.h"

namespace vellomar::platform {
namespace {

// The arguments of a Windows command line as the C runtime splits them, program name first.
Result<std::vector<std::string>> split_command_line(const wchar_t* command_line) {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(command_line, &count);
  if (arguments == nullptr) return fail(last_os_error_text());
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i)
    texts.push_back(utf8_from_wide(arguments[i]));
  ::LocalFree(arguments);
  return texts;
}

}  // namespace

Result<std::filesystem::path> current_executable_path() {
  // The call cuts the path at the buffer's end without saying how long it is: grow the
  // buffer until the whole path fits.
  std::wstring buffer(MAX_PATH, L'\0');
  while (true) {
    DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return fail(last_os_error_text());
    if (length < buffer.size()) {
      buffer.resize(length);
      return std::filesystem::path(buffer);
    }
    if (buffer.size() >= 1u << 20) return fail(os_error_text(ERROR_INSUFFICIENT_BUFFER));
    buffer.resize(buffer.size() * 2);
  }
}

Result<std::filesystem::path> current_directory() {
  DWORD needed = ::GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return fail(last_os_error_text());
  std::wstring buffer(needed, L'\0');
  DWORD length = ::GetCurrentDirectoryW(needed, buffer.data());
  if (length == 0 || length >= needed) return fail(last_os_error_text());
  buffer.resize(length);
  return std::filesystem::path(buffer);
}

size_t longest_path() {
  return MAX_PATH - 1;
}

size_t longest_name() {
  return 255;
}

std::filesystem::path name_start(const std::filesystem::path& name, size_t units) {
  const std::wstring& text = name.native();
  if (units >= text.size()) return name;
  // A pair of surrogates is one character: keep both halves or neither.
  size_t end = units;
  if (end > 0 && text[end - 1] >= 0xD800 && text[end - 1] <= 0xDBFF && text[end] >= 0xDC00 &&
      text[end] <= 0xDFFF) {
    --end;
  }
  return std::filesystem::path(text.substr(0, end));
}

// main's argv holds the command line in the machine's ANSI code page, which cannot hold
// every name; the UTF-16 command line can.
std::vector<std::string> command_line_arguments(int argc, char** argv) {
  Result<std::vector<std::string>> arguments = current_process_arguments();
  if (arguments) return std::move(*arguments);
  std::vector<std::string> fallback;
  for (int i = 1; i < argc; ++i)
    fallback.emplace_back(argv[i]);
  return fallback;
}

Result<std::vector<std::string>> current_process_arguments() {
  Result<std::vector<std::string>> arguments = split_command_line(::GetCommandLineW());
  if (!arguments) return arguments;
  if (!arguments->empty()) arguments->erase(arguments->begin());
  return arguments;
}

}  // namespace vellomar::platform
