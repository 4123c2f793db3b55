#include "platform/file_copy.h"

#include <system_error>

#include "platform/os_error.h"

namespace vellomar::platform {

Result<void> copy_file_replacing(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
  std::error_code error;
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error);
  if (error) return fail(os_error_text(error));
  return {};
}

}  // namespace vellomar::platform
