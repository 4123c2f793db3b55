/*
 * Runs `work` in a child that drops root to user and group 65534 first, returning a fixed message
 * when a drop fails.
 */
#include "support/unprivileged.h"

#include <grp.h>
#include <unistd.h>

#include "support/child_process.h"

namespace vellomar::testing {

std::string run_without_privileges(const std::function<std::string()>& work) {
  return run_in_child([&] {
    // Groups and gid are set before setuid, which would take away the right to change them.
    bool dropped = ::geteuid() != 0 ||
                   (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0);
    return dropped ? work() : std::string("could not drop privileges");
  });
}

}  // namespace vellomar::testing
