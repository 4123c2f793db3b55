#include "platform/console.h"

#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "base/text.h"
#include "platform/descriptor_io.h"

namespace vellomar::platform {
namespace {

// A failed write (EBADF, EPIPE and the like) drops the line: there may be no console at all.
// Whatever the text carries (a path, a server's bytes), the line is UTF-8.
void write_line(int descriptor, std::string_view text) {
  std::string line = replace_invalid_utf8(text);
  line.push_back('\n');
  (void)write_to_descriptor(descriptor, line);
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
  // A standard stream the launcher was started without leads to the null device from here
  // on: its lines are dropped, and no file or connection opened later can take its number
  // and receive them.
  for (int descriptor : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    int null_device = ::open("/dev/null", descriptor == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (null_device >= 0 && null_device != descriptor) {
      ::dup2(null_device, descriptor);
      ::close(null_device);
    }
  }
}

}  // namespace vellomar::platform
