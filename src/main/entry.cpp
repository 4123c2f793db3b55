/*
 * Prepares the process's signals and standard streams, then uses launcher_main's result as the
 * exit status.
 */
#include "main/launcher_main.h"
#include "platform/console.h"
#include "platform/paths.h"

int main(int argc, char** argv) {
  vellomar::platform::prepare_process();
  return vellomar::launcher_main(vellomar::platform::command_line_arguments(argc, argv));
}
