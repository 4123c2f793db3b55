#include "platform/console.h"

#include <windows.h>

#include <string>

#include "base/text.h"
#include "platform/handle_io_windows.h"
#include "platform/wide_text.h"

namespace vellomar::platform {
namespace {

bool is_usable(HANDLE handle) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// A console gets UTF-16, so that any text shows whatever its code page; files and pipes get
// the UTF-8 bytes. A failed write drops the line: there may be no console at all. Whatever the
// text carries (a path, a server's bytes), the line is UTF-8.
void write_line(DWORD stream, std::string_view text) {
  HANDLE handle = ::GetStdHandle(stream);
  if (!is_usable(handle)) return;
  std::string line = replace_invalid_utf8(text);
  line.push_back('\n');
  DWORD mode = 0;
  if (::GetFileType(handle) == FILE_TYPE_CHAR && ::GetConsoleMode(handle, &mode)) {
    std::wstring wide = wide_from_utf8(line);
    DWORD written = 0;
    ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  (void)write_to_handle(handle, line);
}

}  // namespace

void write_stdout_line(std::string_view text) {
  write_line(STD_OUTPUT_HANDLE, text);
}
void write_stderr_line(std::string_view text) {
  write_line(STD_ERROR_HANDLE, text);
}

// The launcher is a windowed program: it never opens a console of its own. Its lines go to
// the standard handles it inherited when they are usable (a redirect to a file or a pipe);
// a stream without one writes to the console of the program that started it, when that has
// one; otherwise the lines are dropped.
void prepare_process() {
  const DWORD streams[] = {STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  bool any_missing = false;
  for (DWORD stream : streams)
    any_missing = any_missing || !is_usable(::GetStdHandle(stream));
  if (!any_missing) return;
  // A process that was handed its parent's console at its start (as Wine does for a windowed
  // program started from a terminal) is refused with ERROR_ACCESS_DENIED: that console is the
  // parent's one, so it serves all the same.
  if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::GetLastError() != ERROR_ACCESS_DENIED) return;
  for (DWORD stream : streams) {
    if (is_usable(::GetStdHandle(stream))) continue;
    HANDLE console =
        ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) ::SetStdHandle(stream, console);
  }
}

}  // namespace vellomar::platform
