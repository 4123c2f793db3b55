// Another program at work on a file the tests save, on Windows:
//
//   busy_file reopen FILE STOP  opens FILE for reading every few milliseconds and holds it a
//                               moment, as a virus scanner or an indexer does, without leave
//                               to delete it
//   busy_file save FILE STOP    saves FILE over and over, as a second launcher would
//
// Each writes "started" on standard error once it has opened or saved the file and goes on
// until the file STOP exists; then the saver writes a line for each refused save ("refused: "
// and the error); last comes "opened N" or "saved N, refused M", and the program exits 0.

#include <windows.h>

#include <string>
#include <vector>

#include "platform/files.h"

namespace {

bool exists(const std::wstring& path) {
  return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Straight to the handle: the C runtime's text mode would end each line with a carriage return.
void say(const std::string& line) {
  std::string text = line + "\n";
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()),
              &written, nullptr);
}

int reopen(const std::wstring& file, const std::wstring& stop) {
  long opened = 0;
  while (!exists(stop)) {
    HANDLE handle = ::CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      if (++opened == 1) say("started");
      char buffer[4096];
      DWORD count = 0;
      (void)::ReadFile(handle, buffer, sizeof buffer, &count, nullptr);
      ::Sleep(2);
      ::CloseHandle(handle);
    }
    ::Sleep(2);
  }
  say("opened " + std::to_string(opened));
  return 0;
}

int save(const std::wstring& file, const std::wstring& stop) {
  const std::filesystem::path path(file);
  long saved = 0;
  std::vector<std::string> refusals;
  while (!exists(stop)) {
    vellomar::Result<void> written =
        vellomar::platform::write_file_atomic(path, "saved by the other program");
    if (!written) {
      refusals.push_back(written.error());
    } else if (++saved == 1) {
      say("started");
    }
  }
  for (const std::string& refusal : refusals)
    say("refused: " + refusal);
  say("saved " + std::to_string(saved) + ", refused " + std::to_string(refusals.size()));
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) return 2;
  const std::wstring mode = argv[1];
  if (mode == L"reopen") return reopen(argv[2], argv[3]);
  if (mode == L"save") return save(argv[2], argv[3]);
  return 2;
}
