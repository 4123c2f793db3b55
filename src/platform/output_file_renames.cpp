#include "platform/output_file.h"

#include "platform/files.h"
#include "platform/program_rename.h"
#include "platform/utf8_path.h"

namespace vellomar::platform {

Result<void> OutputFile::rename_replace(const std::filesystem::path& to) {
  if (Result<void> same = check_name_holds(path_, identity_); !same) return same;
  if (Result<void> renamed = platform::rename_replace(path_, to); !renamed)
    return fail(error_naming(renamed.error(), to));
  path_ = to;
  return {};
}

Result<void> OutputFile::rename_over_program(const std::filesystem::path& to) {
  if (Result<void> same = check_name_holds(path_, identity_); !same) return same;
  if (Result<void> renamed = platform::rename_over_program(path_, to); !renamed)
    return fail(error_naming(renamed.error(), to));
  path_ = to;
  return {};
}

void OutputFile::discard() {
  // Looked at while the file is open, so that its identity is still its own; closed before the
  // removal, as Windows removes no file that is open.
  bool still_named = static_cast<bool>(check_name_holds(path_, identity_));
  (void)close();
  if (still_named) (void)remove_file(path_);
}

}  // namespace vellomar::platform
