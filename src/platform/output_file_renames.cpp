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

}  // namespace vellomar::platform
