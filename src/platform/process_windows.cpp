#include "platform/process.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

#include "platform/command_line_quoting.h"
#include "platform/os_error.h"
#include "platform/utf8_path.h"
#include "platform/wide_text.h"

namespace vellomar::platform {
namespace {

bool same_name(std::wstring_view left, std::wstring_view right) {
  return left.size() == right.size() &&
         std::equal(left.begin(), left.end(), right.begin(),
                    [](wchar_t a, wchar_t b) { return std::towupper(a) == std::towupper(b); });
}

// The variable's name in a "NAME=value" entry. Entries such as "=C:=C:\games" start with
// "=", which is part of their name.
std::wstring_view entry_name(std::wstring_view entry) {
  size_t equals = entry.find(L'=', 1);
  return entry.substr(0, equals);
}

// The launcher's own environment with the additions on top, as the block CreateProcessW
// takes: "NAME=value" entries, each ending in NUL, sorted by name without regard to case as
// the system expects, and one more NUL at the end. Windows' variable names ignore case.
std::wstring build_environment_block(
    const std::vector<std::pair<std::string, std::string>>& additions) {
  std::vector<std::wstring> entries;
  std::vector<std::wstring> added_names;
  for (const auto& [name, value] : additions)
    added_names.push_back(wide_from_utf8(name));
  if (wchar_t* block = ::GetEnvironmentStringsW(); block != nullptr) {
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
      std::wstring_view name = entry_name(entry);
      bool replaced =
          std::any_of(added_names.begin(), added_names.end(),
                      [&](const std::wstring& added) { return same_name(added, name); });
      if (!replaced) entries.emplace_back(entry);
    }
    ::FreeEnvironmentStringsW(block);
  }
  for (const auto& [name, value] : additions)
    entries.push_back(wide_from_utf8(name + "=" + value));
  std::stable_sort(entries.begin(), entries.end(),
                   [](const std::wstring& a, const std::wstring& b) {
                     std::wstring_view left = entry_name(a), right = entry_name(b);
                     return std::lexicographical_compare(
                         left.begin(), left.end(), right.begin(), right.end(),
                         [](wchar_t x, wchar_t y) { return std::towupper(x) < std::towupper(y); });
                   });
  std::wstring joined;
  for (const std::wstring& entry : entries) {
    joined += entry;
    joined.push_back(L'\0');
  }
  joined.push_back(L'\0');
  return joined;
}

// Some of the system's texts for a refused start name the program by a placeholder ("%1 is
// not a valid Win32 application."): the program's file name goes in its place (the caller's
// text names the whole path already).
std::string start_error_text(const std::filesystem::path& program) {
  std::string text = last_os_error_text();
  const std::string name = path_display_text(program.filename());
  for (size_t at = text.find("%1"); at != std::string::npos; at = text.find("%1", at + name.size()))
    text.replace(at, 2, name);
  return text;
}

Result<HANDLE> spawn(const ProcessSpec& process) {
  // A relative program path names a file seen from the launcher's own folder.
  std::error_code error;
  std::filesystem::path program = std::filesystem::absolute(process.program, error);
  if (error) program = process.program;
  std::vector<std::wstring> arguments;
  for (const std::string& argument : process.arguments)
    arguments.push_back(wide_from_utf8(argument));
  std::wstring command_line = build_command_line(program.wstring(), arguments);
  std::wstring environment = build_environment_block(process.environment_additions);
  std::wstring working_dir = process.working_dir.wstring();

  // The new process writes to the launcher's own standard streams, as a child does on POSIX
  // systems: inheritable copies of those handles, and only those, are handed on.
  std::vector<HANDLE> inherited;
  STARTUPINFOEXW startup{};
  startup.StartupInfo.cb = sizeof startup;
  startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
  HANDLE* slots[] = {&startup.StartupInfo.hStdInput, &startup.StartupInfo.hStdOutput,
                     &startup.StartupInfo.hStdError};
  const DWORD streams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  for (int i = 0; i < 3; ++i) {
    HANDLE own = ::GetStdHandle(streams[i]);
    HANDLE copy = nullptr;
    if (own != nullptr && own != INVALID_HANDLE_VALUE &&
        ::DuplicateHandle(::GetCurrentProcess(), own, ::GetCurrentProcess(), &copy, 0, TRUE,
                          DUPLICATE_SAME_ACCESS)) {
      inherited.push_back(copy);
      *slots[i] = copy;
    }
  }
  auto close_inherited = [&] {
    for (HANDLE handle : inherited)
      ::CloseHandle(handle);
  };
  SIZE_T list_size = 0;
  ::InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<unsigned char> list_memory(list_size);
  auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_memory.data());
  bool listed = !inherited.empty() &&
                ::InitializeProcThreadAttributeList(attributes, 1, 0, &list_size) &&
                ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST,
                                            inherited.data(), inherited.size() * sizeof(HANDLE),
                                            nullptr, nullptr);
  if (listed) startup.lpAttributeList = attributes;

  PROCESS_INFORMATION created{};
  BOOL started = ::CreateProcessW(
      program.wstring().c_str(), command_line.data(), nullptr, nullptr, listed ? TRUE : FALSE,
      CREATE_UNICODE_ENVIRONMENT | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0), environment.data(),
      working_dir.empty() ? nullptr : working_dir.c_str(), &startup.StartupInfo, &created);
  std::string start_error = started ? std::string() : start_error_text(program);
  if (listed) ::DeleteProcThreadAttributeList(attributes);
  close_inherited();
  if (!started) return fail(start_error);
  ::CloseHandle(created.hThread);
  return created.hProcess;
}

}  // namespace

Result<int> run_process_and_wait(const ProcessSpec& process) {
  Result<HANDLE> handle = spawn(process);
  if (!handle) return fail(handle.error());
  DWORD status = 0;
  bool finished = ::WaitForSingleObject(*handle, INFINITE) == WAIT_OBJECT_0 &&
                  ::GetExitCodeProcess(*handle, &status);
  std::string error = finished ? std::string() : last_os_error_text();
  ::CloseHandle(*handle);
  if (!finished) return fail(error);
  return static_cast<int>(status);
}

// Nothing is left behind by a process nobody waits for once its handle is closed.
Result<void> start_process_detached(const ProcessSpec& process) {
  Result<HANDLE> handle = spawn(process);
  if (!handle) return fail(handle.error());
  ::CloseHandle(*handle);
  return {};
}

std::optional<std::string> environment_variable(const std::string& name) {
  std::wstring wide_name = wide_from_utf8(name);
  std::wstring value(64, L'\0');
  while (true) {
    ::SetLastError(ERROR_SUCCESS);
    DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                             static_cast<DWORD>(value.size()));
    if (length == 0) {
      if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (length < value.size()) {
      value.resize(length);
      // An unpaired surrogate stays visible as invalid UTF-8 (see utf8_from_wide).
      return utf8_from_wide(value);
    }
    value.resize(length);
  }
}

}  // namespace vellomar::platform
