/*
 * Reads and clears the console screen through CONOUT$. The console is opened fresh for each call
 * and closed before returning. Both functions size their work from the whole screen buffer that
 * GetConsoleScreenBufferInfo reports.
 */
#include "support/console_screen.h"

#include <windows.h>

#include "platform/wide_text.h"

namespace vellomar::testing {
namespace {

HANDLE open_console() {
  return ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
}

}  // namespace

bool clear_console_screen() {
  HANDLE console = open_console();
  if (console == INVALID_HANDLE_VALUE) return false;
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  DWORD written = 0;
  // Blanks width × height cells: a 120 × 30 buffer gives 3600. The chain stops at the first call
  // that fails.
  bool cleared = ::GetConsoleScreenBufferInfo(console, &screen) &&
                 ::FillConsoleOutputCharacterW(
                     console, L' ', static_cast<DWORD>(screen.dwSize.X) * screen.dwSize.Y,
                     COORD{0, 0}, &written) &&
                 ::SetConsoleCursorPosition(console, COORD{0, 0});
  ::CloseHandle(console);
  return cleared;
}

std::optional<std::string> console_screen_text() {
  HANDLE console = open_console();
  if (console == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::string> text;
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (::GetConsoleScreenBufferInfo(console, &screen)) {
    // The text becomes an empty string only once the buffer size is known; an earlier failure
    // gives nothing.
    text.emplace();
    std::wstring row(static_cast<size_t>(screen.dwSize.X), L' ');
    for (SHORT y = 0; y < screen.dwSize.Y; ++y) {
      DWORD read = 0;
      if (!::ReadConsoleOutputCharacterW(console, row.data(), static_cast<DWORD>(row.size()),
                                         COORD{0, y}, &read)) {
        // A row that cannot be read discards all rows, so no partial screen is returned.
        text.reset();
        break;
      }
      std::wstring_view shown(row.data(), read);
      // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the row
      // becomes empty.
      shown = shown.substr(0, shown.find_last_not_of(L' ') + 1);
      *text += platform::utf8_from_wide(shown) + "\n";
    }
  }
  ::CloseHandle(console);
  return text;
}

}  // namespace vellomar::testing
