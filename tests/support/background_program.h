#pragma once

// A program started in the background whose standard error the test reads line by line,
// so that the test can act at a chosen moment of its run (stop it, kill it).

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#if !defined(_WIN32)
#include <sys/types.h>
#endif

#include "support/test_support.h"

namespace vellomar::testing {

// The status kill_and_wait gives: 128 + SIGKILL as run_program reports a killed program, and
// the exit code the Windows side hands TerminateProcess for the same.
constexpr int kKilledStatus = 137;

class BackgroundProgram {
 public:
  // Standard input and output go to the null device. Standard error is a pipe of the smallest
  // size the system allows (one page, 4 KiB): a program that writes a line per step blocks
  // after a few dozen unread lines, so it cannot run far ahead of the moment the test stops
  // reading. `options.working_dir` and the environment members are honoured.
  BackgroundProgram(const std::filesystem::path& program, const std::vector<std::string>& args,
                    const RunOptions& options = {});
  // Kills the program if it still runs.
  ~BackgroundProgram();
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  // Reads standard error until a whole line satisfies `wanted` and gives that line; nothing
  // when the stream ends or `timeout` passes first. Lines after it stay unread.
  std::optional<std::string> wait_for_line(const std::function<bool(std::string_view)>& wanted,
                                           std::chrono::milliseconds timeout);

  // Every line read so far, the one wait_for_line gave included.
  const std::vector<std::string>& lines() const { return lines_; }

  // Ends the program at once (SIGKILL; TerminateProcess on Windows) and waits for it; gives
  // kKilledStatus unless it had ended by itself before.
  int kill_and_wait();

  // Waits up to `timeout` for the program to end by itself, reading its standard error
  // meanwhile so that it cannot block on it; its status, or nothing while it still runs.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);

#if !defined(_WIN32)
  // Sends `signal_number`, then waits as wait_for_exit does.
  std::optional<int> signal_and_wait(int signal_number, std::chrono::milliseconds timeout);

  pid_t pid() const {
    return pid_;
  }
#endif

 private:
  enum class Read { bytes, ended, timed_out };
  // Appends what standard error has to `pending_` (a few hundred bytes at most, so that the
  // program's lead stays small), waiting up to `timeout` for something to come.
  Read read_some(std::chrono::milliseconds timeout);
  // The program's status once it has ended; nothing while it runs.
  std::optional<int> reap_if_ended();

  bool running_ = false;  // started and not yet reaped

#if defined(_WIN32)
  void* process_ = nullptr;  // HANDLE
  void* stderr_ = nullptr;   // HANDLE, the pipe's reading end
#else
  pid_t pid_ = -1;
  int stderr_ = -1;
#endif
  std::string pending_;  // bytes read after the last whole line
  std::vector<std::string> lines_;
  std::vector<std::string> unread_lines_;  // read from the pipe along with an earlier line
};

}  // namespace vellomar::testing
