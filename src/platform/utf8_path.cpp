#include "platform/utf8_path.h"

#include <string>

#include "platform/wide_text.h"

namespace vellomar::platform {

std::filesystem::path path_from_utf8(std::string_view text) {
#if defined(_WIN32)
  return std::filesystem::path(wide_from_utf8(text));
#else
  return std::filesystem::path(std::string(text));
#endif
}

}  // namespace vellomar::platform
