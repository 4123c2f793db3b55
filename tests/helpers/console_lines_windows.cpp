// A windowed (GUI-subsystem) program like the launcher, for the console-line tests on Windows:
//
//   console_lines write OUT ERR       prepares the process as the launcher does, then writes
//                                     OUT as a line on standard output and ERR on standard
//                                     error; exits 0
//   console_lines start PROGRAM ARG.. starts PROGRAM from here and exits with its status (99
//                                     when it cannot be started): started without standard
//                                     handles, this program has no console and no handles to
//                                     hand on, so PROGRAM has neither

#include <string>
#include <vector>

#include "platform/console.h"
#include "platform/process.h"
#include "platform/utf8_path.h"
#include "platform/wide_text.h"

using vellomar::platform::utf8_from_wide;

int wmain(int argc, wchar_t** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i)
    args.push_back(utf8_from_wide(argv[i]));
  if (args.size() == 3 && args[0] == "write") {
    vellomar::platform::prepare_process();
    vellomar::platform::write_stdout_line(args[1]);
    vellomar::platform::write_stderr_line(args[2]);
    return 0;
  }
  if (args.size() >= 2 && args[0] == "start") {
    vellomar::platform::ProcessSpec process;
    process.program = vellomar::platform::path_from_utf8(args[1]);
    process.arguments.assign(args.begin() + 2, args.end());
    vellomar::Result<int> status = vellomar::platform::run_process_and_wait(process);
    return status ? *status : 99;
  }
  return 2;
}
