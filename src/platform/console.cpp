#include "platform/console.h"

#include <cerrno>
#include <csignal>
#include <string>

#include <unistd.h>

namespace vellomar::platform {
namespace {

void write_line(int descriptor, std::string_view text) {
  std::string line(text);
  line.push_back('\n');
  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t written = ::write(descriptor, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // EBADF, EPIPE and the like: the line is dropped.
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
}

}  // namespace

void write_stdout_line(std::string_view text) {
  write_line(STDOUT_FILENO, text);
}
void write_stderr_line(std::string_view text) {
  write_line(STDERR_FILENO, text);
}

void prepare_process() {
  std::signal(SIGPIPE, SIG_IGN);
}

}  // namespace vellomar::platform
