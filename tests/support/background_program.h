#pragma once

// A program started in the background whose standard error the test reads line by line,
// so that the test can act at a chosen moment of its run (stop it, kill it).

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/test_support.h"

namespace vellomar::testing {

class BackgroundProgram {
 public:
  // Standard input and output go to /dev/null. Standard error is a pipe of the smallest size
  // the system allows (one page): a program that writes a line per step blocks after a few
  // dozen unread lines, so it cannot run far ahead of the moment the test stops reading.
  // `options.working_dir` and the environment members are honoured.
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

  // Sends SIGKILL and reaps the program; gives its status as run_program does (128 + signal).
  int kill_and_wait();

  // Waits up to `timeout` for the program to end by itself, reading its standard error
  // meanwhile so that it cannot block on it; its status, or nothing while it still runs.
  std::optional<int> wait_for_exit(std::chrono::milliseconds timeout);
  // Sends `signal_number`, then waits as wait_for_exit does.
  std::optional<int> signal_and_wait(int signal_number, std::chrono::milliseconds timeout);

  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int stderr_ = -1;
  std::string pending_;  // bytes read after the last whole line
  std::vector<std::string> lines_;
  std::vector<std::string> unread_lines_;  // read from the pipe along with an earlier line
};

}  // namespace vellomar::testing
