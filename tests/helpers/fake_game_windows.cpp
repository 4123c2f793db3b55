// The stand-in for the game on Windows (installed as Burnout_PC.exe by install_fake_game):
// records the arguments the C runtime split from its command line, its working folder and
// BRN_ASSERT_CONTINUE in the form recorded_game_run reads, then exits with the status named
// in fake-game.cfg beside it. A second line there names a file to wait for first (up to 20 s).

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/wide_text.h"

using vellomar::platform::utf8_from_wide;

int wmain(int argc, wchar_t** argv) {
  wchar_t own_path[32768];
  DWORD length = ::GetModuleFileNameW(nullptr, own_path, 32768);
  std::wstring folder(own_path, length);
  folder.resize(folder.find_last_of(L'\\'));

  int exit_status = 0;
  std::wstring wait_for;
  {
    std::ifstream config(std::filesystem::path(folder + L"\\fake-game.cfg"), std::ios::binary);
    std::string line;
    if (std::getline(config, line)) exit_status = std::stoi(line);
    if (std::getline(config, line) && !line.empty())
      wait_for = vellomar::platform::wide_from_utf8(line);
  }
  for (int i = 0; !wait_for.empty() && i < 400; ++i) {
    if (::GetFileAttributesW(wait_for.c_str()) != INVALID_FILE_ATTRIBUTES) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  std::ostringstream record;
  record << argc - 1 << '\n';
  for (int i = 1; i < argc; ++i)
    record << utf8_from_wide(argv[i]) << '\n';
  wchar_t here[32768];
  record << utf8_from_wide({here, ::GetCurrentDirectoryW(32768, here)}) << '\n';
  wchar_t value[32768];
  ::SetLastError(ERROR_SUCCESS);
  DWORD value_length = ::GetEnvironmentVariableW(L"BRN_ASSERT_CONTINUE", value, 32768);
  if (value_length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) {
    record << "unset\n";
  } else {
    record << "set:" << utf8_from_wide({value, value_length}) << '\n';
  }
  // Written under another name and renamed, so a reader never sees half of it.
  std::wstring target = folder + L"\\game-run.txt";
  {
    std::ofstream part(std::filesystem::path(target + L".part"), std::ios::binary);
    part << record.str();
  }
  ::MoveFileExW((target + L".part").c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING);
  return exit_status;
}
