/*
 * Replaces the program with its new build in one system move, then records the rename as a durable
 * step.
 */
#include "platform/program_rename.h"

#include <windows.h>

#include "platform/durable_storage.h"
#include "platform/handle_io_windows.h"
#include "platform/os_error.h"

namespace vellomar::platform {

Result<void> rename_over_program(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
  // Write-through makes the move reach the disk before the call returns.
  if (!::MoveFileExW(wide_path(from).c_str(), wide_path(to).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return fail(last_os_error_text());
  note_durable_step(DurableStep::kRenamed, from, to);
  return {};
}

}  // namespace vellomar::platform
