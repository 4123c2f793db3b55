#include "support/unprivileged.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vellomar::testing {

std::string run_without_privileges(const std::function<std::string()>& work) {
  int channel[2];
  if (::pipe(channel) != 0) return "pipe failed";
  pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    bool dropped = ::geteuid() != 0 ||
                   (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0);
    std::string answer = dropped ? work() : "could not drop privileges";
    (void)!::write(channel[1], answer.data(), answer.size());
    _exit(0);
  }
  ::close(channel[1]);
  std::string answer;
  char buffer[256];
  ssize_t count = 0;
  while ((count = ::read(channel[0], buffer, sizeof buffer)) > 0)
    answer.append(buffer, static_cast<size_t>(count));
  ::close(channel[0]);
  ::waitpid(child, nullptr, 0);
  return answer;
}

}  // namespace vellomar::testing
