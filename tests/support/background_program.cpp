#include "support/background_program.h"

#include <cerrno>
#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vellomar::testing {

BackgroundProgram::BackgroundProgram(const std::filesystem::path& program,
                                     const std::vector<std::string>& args,
                                     const RunOptions& options) {
  int err_pipe[2];
  if (::pipe2(err_pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  ::fcntl(err_pipe[1], F_SETPIPE_SZ, 4096);
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::signal(SIGPIPE, SIG_DFL);
    int null_device = ::open("/dev/null", O_RDWR);
    ::dup2(null_device, STDIN_FILENO);
    ::dup2(null_device, STDOUT_FILENO);
    ::dup2(err_pipe[1], STDERR_FILENO);
    exec_with_options(program, args, options);
  }
  ::close(err_pipe[1]);
  stderr_ = err_pipe[0];
}

BackgroundProgram::~BackgroundProgram() {
  if (pid_ > 0) kill_and_wait();
  if (stderr_ >= 0) ::close(stderr_);
}

std::optional<std::string> BackgroundProgram::wait_for_line(
    const std::function<bool(std::string_view)>& wanted, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // Lines already pulled out of the pipe come first, one at a time, so that the test sees
    // them in order and leaves the later ones for its next call.
    while (!unread_lines_.empty()) {
      std::string line = std::move(unread_lines_.front());
      unread_lines_.erase(unread_lines_.begin());
      lines_.push_back(line);
      if (wanted(line)) return line;
    }
    if (stderr_ < 0) return std::nullopt;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd stream{stderr_, POLLIN, 0};
    int ready = ::poll(&stream, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    // Small reads keep the bytes taken out of the pipe, and so the program's lead, small.
    char buffer[256];
    ssize_t count = ::read(stderr_, buffer, sizeof buffer);
    if (count <= 0) {
      ::close(stderr_);
      stderr_ = -1;
      continue;
    }
    pending_.append(buffer, static_cast<size_t>(count));
    size_t end;
    while ((end = pending_.find('\n')) != std::string::npos) {
      unread_lines_.push_back(pending_.substr(0, end));
      pending_.erase(0, end + 1);
    }
  }
}

int BackgroundProgram::kill_and_wait() {
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::optional<int> BackgroundProgram::wait_for_exit(std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    int status = 0;
    pid_t ended = ::waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) {
      pid_ = -1;
      // What it wrote last stays readable through lines().
      wait_for_line([](std::string_view) { return false; }, std::chrono::milliseconds(200));
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    wait_for_line([](std::string_view) { return false; }, std::chrono::milliseconds(20));
  }
}

std::optional<int> BackgroundProgram::signal_and_wait(int signal_number,
                                                      std::chrono::milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  ::kill(pid_, signal_number);
  return wait_for_exit(timeout);
}

}  // namespace vellomar::testing
