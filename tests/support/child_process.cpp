/*
 * Forks a child to run a function, and the child sends back the function's text over a pipe. The
 * parent reads to end of file, then reaps the child. The size-limit variant first makes the child
 * ignore SIGXFSZ and lower RLIMIT_FSIZE.
 */
#include "support/child_process.h"

#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vellomar::testing {

std::string run_in_child(const std::function<std::string()>& work) {
  int channel[2];
  if (::pipe(channel) != 0) return "pipe failed";
  pid_t child = ::fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    ::close(channel[0]);
    std::string answer = work();
    (void)!::write(channel[1], answer.data(), answer.size());
    // _exit skips the exit handlers and stream flushes the child copied from the test process.
    _exit(0);
  }
  ::close(channel[1]);
  std::string answer;
  char buffer[256];
  ssize_t count = 0;
  while ((count = ::read(channel[0], buffer, sizeof buffer)) > 0)
    answer.append(buffer, static_cast<size_t>(count));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // An empty answer passes only after a clean exit with status 0.
  if (answer.empty() && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) return "child failed";
  return answer;
}

std::string run_with_file_size_limit(uint64_t bytes, const std::function<std::string()>& work) {
  return run_in_child([&] {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{bytes, bytes};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("setrlimit failed");
    return work();
  });
}

}  // namespace vellomar::testing
