/*
 * Flushes every C stream, then ends the process with _exit.
 */
#include "platform/process_exit.h"

#include <cstdio>

#include <unistd.h>

namespace vellomar::platform {

void end_process_now(int status) {
  std::fflush(nullptr);
  ::_exit(status);
}

}  // namespace vellomar::platform
