// A stand-in for a freshly downloaded launcher on Windows: writes each argument the C runtime
// split from its command line, followed by a NUL, to the file named by RECORD_TO (through a
// temporary name, so a reader never sees half of it), its working folder to RECORD_TO.cwd,
// and says on standard output that it ran: RECORD_SAYS with "{n}" replaced by the number of
// arguments, or "new launcher started".

#include <windows.h>

#include <string>

#include "platform/wide_text.h"

using vellomar::platform::utf8_from_wide;

namespace {

// Written with the system's calls alone, which keeps this program small: the tests serve it
// as a download.
void write_file(const std::wstring& path, const std::string& bytes) {
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  DWORD written = 0;
  ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  ::CloseHandle(file);
}

std::wstring variable(const wchar_t* name) {
  wchar_t value[32768];
  DWORD length = ::GetEnvironmentVariableW(name, value, 32768);
  return std::wstring(value, length);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring record = variable(L"RECORD_TO");
  if (record.empty()) return 2;
  std::string arguments;
  for (int i = 1; i < argc; ++i)
    arguments += utf8_from_wide(argv[i]) + '\0';
  write_file(record + L".part", arguments);
  wchar_t here[32768];
  write_file(record + L".cwd", utf8_from_wide({here, ::GetCurrentDirectoryW(32768, here)}));
  ::MoveFileExW((record + L".part").c_str(), record.c_str(), MOVEFILE_REPLACE_EXISTING);

  std::string says = utf8_from_wide(variable(L"RECORD_SAYS"));
  if (says.empty()) says = "new launcher started";
  if (size_t n = says.find("{n}"); n != std::string::npos)
    says.replace(n, 3, std::to_string(argc - 1));
  says += '\n';
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), says.data(), static_cast<DWORD>(says.size()),
              &written, nullptr);
  return 0;
}
