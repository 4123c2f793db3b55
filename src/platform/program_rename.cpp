#include "platform/program_rename.h"

#include <cstdio>

#include "platform/durable_storage.h"
#include "platform/os_error.h"

namespace vellomar::platform {

// A rename needs leave to write the folder only, never the file it replaces.
Result<void> rename_over_program(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(last_os_error_text());
  note_durable_step(DurableStep::kRenamed, from, to);
  return {};
}

}  // namespace vellomar::platform
