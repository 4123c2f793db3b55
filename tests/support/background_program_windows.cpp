/*
 * Runs the Windows side of BackgroundProgram. The constructor makes a one-page anonymous pipe and
 * passes its write end and the NUL device to start_windows_program. It keeps only the process
 * handle and the pipe's read end. read_some polls that pipe with PeekNamedPipe and reads only what
 * waits there. reap_if_ended and kill_and_wait take the exit code from the process handle, and the
 * destructor closes both handles.
 */
#include <windows.h>

#include <algorithm>
#include <stdexcept>

#include "support/background_program.h"
#include "support/program_start_windows.h"

namespace vellomar::testing {

BackgroundProgram::BackgroundProgram(const std::filesystem::path& program,
                                     const std::vector<std::string>& args,
                                     const RunOptions& options) {
  // Handles are made inheritable so the child receives the write end and NUL. The read end is then
  // made non-inheritable, so the child holds no copy of it.
  SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
  HANDLE err_read, err_write;
  // A pipe of one page: the program's writes block once it is full, as on Linux.
  if (!::CreatePipe(&err_read, &err_write, &inheritable, 4096))
    throw std::runtime_error("CreatePipe failed");
  ::SetHandleInformation(err_read, HANDLE_FLAG_INHERIT, 0);
  HANDLE null_device =
      ::CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    &inheritable, OPEN_EXISTING, 0, nullptr);
  PROCESS_INFORMATION created =
      start_windows_program(program, args, options, null_device, null_device, err_write);
  // The error is read at once, before the CloseHandle calls can overwrite it, so the message
  // reports the failed start.
  DWORD start_error = ::GetLastError();
  ::CloseHandle(err_write);
  ::CloseHandle(null_device);
  // The parent's write end is already closed either way, so the pipe ends when the program exits;
  // a failed start also closes the read end.
  if (created.hProcess == nullptr) {
    ::CloseHandle(err_read);
    throw std::runtime_error("cannot start " + program.string() + ": error " +
                             std::to_string(start_error));
  }
  ::CloseHandle(created.hThread);
  process_ = created.hProcess;
  stderr_ = err_read;
  running_ = true;
}

BackgroundProgram::~BackgroundProgram() {
  if (running_) kill_and_wait();
  if (process_ != nullptr) ::CloseHandle(process_);
  if (stderr_ != nullptr) ::CloseHandle(stderr_);
}

// An anonymous pipe cannot be waited on, so its contents are looked at every few
// milliseconds; a read then takes only what is there and never blocks.
BackgroundProgram::Read BackgroundProgram::read_some(std::chrono::milliseconds timeout) {
  if (stderr_ == nullptr) return Read::ended;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    DWORD available = 0;
    // Any peek failure is taken as the stream's end. A null stderr_ makes every later call return
    // ended at once.
    if (!::PeekNamedPipe(stderr_, nullptr, 0, nullptr, &available, nullptr)) {
      ::CloseHandle(stderr_);  // every writer is gone
      stderr_ = nullptr;
      return Read::ended;
    }
    if (available > 0) {
      char buffer[256];
      DWORD count = 0;
      // At most 256 bytes go in per call, so a full pipe drains over several calls and the
      // program's lead stays small.
      if (!::ReadFile(stderr_, buffer, std::min<DWORD>(available, sizeof buffer), &count,
                      nullptr)) {
        ::CloseHandle(stderr_);
        stderr_ = nullptr;
        return Read::ended;
      }
      pending_.append(buffer, count);
      return Read::bytes;
    }
    // The deadline is checked only after a peek, so even a zero timeout looks at the pipe once;
    // between peeks it sleeps 5 ms.
    if (std::chrono::steady_clock::now() >= deadline) return Read::timed_out;
    ::Sleep(5);
  }
}

int BackgroundProgram::kill_and_wait() {
  // If the program had already ended, termination has no effect and GetExitCodeProcess gives its
  // own code instead of kKilledStatus.
  if (!running_) return -1;
  ::TerminateProcess(process_, kKilledStatus);
  ::WaitForSingleObject(process_, INFINITE);
  running_ = false;
  DWORD status = 0;
  ::GetExitCodeProcess(process_, &status);
  return static_cast<int>(status);
}

std::optional<int> BackgroundProgram::reap_if_ended() {
  // A zero-length wait only tests whether the handle is signalled, which it becomes when the
  // process ends.
  if (::WaitForSingleObject(process_, 0) != WAIT_OBJECT_0) return std::nullopt;
  running_ = false;
  DWORD status = 0;
  ::GetExitCodeProcess(process_, &status);
  return static_cast<int>(status);
}

}  // namespace vellomar::testing
