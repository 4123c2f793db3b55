#include "platform/console.h"

#include <csignal>
#include <string>

#include <unistd.h>

#include "platform/descriptor_io.h"

namespace vellomar::platform {
namespace {

// A failed write (EBADF, EPIPE and the like) drops the line: there may be no console at all.
void write_line(int descriptor, std::string_view text) {
  std::string line(text);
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
}

}  // namespace vellomar::platform
