#include "support/held_files.h"

#include <windows.h>

#include <random>
#include <stdexcept>
#include <utility>

namespace vellomar::testing {

FileHeldOpen::FileHeldOpen(const std::filesystem::path& path, Sharing sharing) {
  DWORD share = sharing == Sharing::kNone ? 0 : FILE_SHARE_READ | FILE_SHARE_DELETE;
  handle_ = ::CreateFileW(path.wstring().c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle_ == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path.string());
}

FileHeldOpen::~FileHeldOpen() {
  ::CloseHandle(handle_);
}

PipeThatBreaksOff::PipeThatBreaksOff(std::string bytes) : bytes_(std::move(bytes)) {
  thread_local std::mt19937_64 random_names{std::random_device{}()};
  path_ = L"\\\\.\\pipe\\vellomar-test-" + std::to_wstring(random_names());
  pipe_ = ::CreateNamedPipeW(path_.wstring().c_str(), PIPE_ACCESS_OUTBOUND,
                             PIPE_TYPE_BYTE | PIPE_WAIT, 1, 65536, 65536, 0, nullptr);
  if (pipe_ == INVALID_HANDLE_VALUE) throw std::runtime_error("CreateNamedPipeW failed");
  writer_ = std::thread([this] {
    if (!::ConnectNamedPipe(pipe_, nullptr) && ::GetLastError() != ERROR_PIPE_CONNECTED) return;
    for (size_t sent = 0; sent < bytes_.size();) {
      DWORD count = 0;
      if (!::WriteFile(pipe_, bytes_.data() + sent, static_cast<DWORD>(bytes_.size() - sent),
                       &count, nullptr)) {
        return;
      }
      sent += count;
    }
    // Closing without waiting for the reader: what it has not read yet stays readable, then
    // its next read fails.
    ::CloseHandle(std::exchange(pipe_, INVALID_HANDLE_VALUE));
  });
}

PipeThatBreaksOff::~PipeThatBreaksOff() {
  // A reader that never came, or stopped early, would leave the writer waiting: connect and
  // go at once, which ends its wait or its write.
  HANDLE reader =
      ::CreateFileW(path_.wstring().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  if (reader != INVALID_HANDLE_VALUE) ::CloseHandle(reader);
  writer_.join();
  if (pipe_ != INVALID_HANDLE_VALUE) ::CloseHandle(pipe_);
}

}  // namespace vellomar::testing
