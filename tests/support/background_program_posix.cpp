/*
 * Runs the POSIX side of BackgroundProgram. The constructor forks a child whose standard error is
 * the write end of a small pipe. read_some polls the read end and appends up to 256 bytes to
 * pending_. kill_and_wait and reap_if_ended collect the status through waitpid. running_ is
 * cleared when the child is reaped, so the destructor kills only an unreaped child.
 */
#include <cerrno>
#include <csignal>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/background_program.h"

namespace vellomar::testing {
namespace {

// A death by signal becomes 128 plus its number, so SIGKILL (9) gives 137, kKilledStatus.
int status_of(int wait_status) {
  return WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
}

}  // namespace

BackgroundProgram::BackgroundProgram(const std::filesystem::path& program,
                                     const std::vector<std::string>& args,
                                     const RunOptions& options) {
  int err_pipe[2];
  // O_CLOEXEC keeps both ends out of other programs; dup2 gives the child's stderr a copy without
  // the flag.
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
  // The parent must close its write end, or read would never see end of file after the child
  // exits.
  running_ = true;
  ::close(err_pipe[1]);
  stderr_ = err_pipe[0];
}

BackgroundProgram::~BackgroundProgram() {
  if (running_) kill_and_wait();
  if (stderr_ >= 0) ::close(stderr_);
}

BackgroundProgram::Read BackgroundProgram::read_some(std::chrono::milliseconds timeout) {
  if (stderr_ < 0) return Read::ended;
  pollfd stream{stderr_, POLLIN, 0};
  int ready = ::poll(&stream, 1, static_cast<int>(timeout.count()));
  // An interrupted poll reports bytes so wait_for_line keeps looping instead of ending the stream.
  if (ready < 0 && errno == EINTR) return Read::bytes;  // nothing new; the caller goes on
  if (ready <= 0) return Read::timed_out;
  char buffer[256];
  ssize_t count = ::read(stderr_, buffer, sizeof buffer);
  if (count <= 0) {
    ::close(stderr_);
    stderr_ = -1;
    return Read::ended;
  }
  pending_.append(buffer, static_cast<size_t>(count));
  return Read::bytes;
}

int BackgroundProgram::kill_and_wait() {
  if (!running_) return -1;
  ::kill(pid_, SIGKILL);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  running_ = false;
  return status_of(status);
}

std::optional<int> BackgroundProgram::reap_if_ended() {
  int status = 0;
  // WNOHANG returns 0 while the child runs, so only pid_ means it ended and was reaped.
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return std::nullopt;
  running_ = false;
  return status_of(status);
}

std::optional<int> BackgroundProgram::signal_and_wait(int signal_number,
                                                      std::chrono::milliseconds timeout) {
  if (!running_) return std::nullopt;
  ::kill(pid_, signal_number);
  return wait_for_exit(timeout);
}

}  // namespace vellomar::testing
