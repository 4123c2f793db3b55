// Another process for the lock tests: takes the update lock of the file named by its argument
// and says on standard error how that went ("held", "busy" or the error), then keeps what it
// has until it is killed (at most a minute).

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/console.h"
#include "platform/update_lock.h"
#include "platform/utf8_path.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  vellomar::Result<std::optional<vellomar::platform::UpdateLock>> lock =
      vellomar::platform::UpdateLock::try_take(vellomar::platform::path_from_utf8(argv[1]));
  std::string said = !lock ? lock.error() : *lock ? "held" : "busy";
  vellomar::platform::write_stderr_line(said);
  std::this_thread::sleep_for(std::chrono::minutes(1));
  return 0;
}
