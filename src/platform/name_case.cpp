/*
 * Folds a path's native text by lower-casing only its ASCII letters, leaving all other bytes
 * unchanged.
 */
#include "platform/name_case.h"

#include "base/text.h"

namespace vellomar::platform {

std::string case_folded_text(const std::filesystem::path& path) {
  return ascii_lowercase(path.native());
}

}  // namespace vellomar::platform
