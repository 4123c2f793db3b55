#include "platform/os_error.h"

#include <windows.h>

#include "platform/wide_text.h"

namespace vellomar::platform {

std::string os_error_text(int code) {
  wchar_t* buffer = nullptr;
  DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string message = length == 0 ? "Unknown error" : utf8_from_wide({buffer, length});
  if (buffer != nullptr) ::LocalFree(buffer);
  // The system's messages end in a line break.
  while (!message.empty() &&
         (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
    message.pop_back();
  }
  return message + " (os error " + std::to_string(code) + ")";
}

std::string last_os_error_text() {
  return os_error_text(static_cast<int>(::GetLastError()));
}

std::string os_error_text(const std::error_code& error) {
  if (error.category() == std::system_category()) return os_error_text(error.value());
  // The C library's error numbers are not the system's: show its own text with the number.
  return error.message() + " (os error " + std::to_string(error.value()) + ")";
}

}  // namespace vellomar::platform
