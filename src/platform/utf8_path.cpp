/*
 * Converts between paths and UTF-8 text, going through UTF-16 on Windows and keeping the bytes
 * unchanged on POSIX. path_display_text is the lossy form for messages, and error_naming builds on
 * it.
 */
#include "platform/utf8_path.h"

#include "base/text.h"
#include "platform/wide_text.h"

namespace vellomar::platform {

std::filesystem::path path_from_utf8(std::string_view text) {
#if defined(_WIN32)
  return std::filesystem::path(wide_from_utf8(text));
#else
  return std::filesystem::path(std::string(text));
#endif
}

std::string utf8_from_path(const std::filesystem::path& path) {
#if defined(_WIN32)
  return utf8_from_wide(path.native());
#else
  return path.native();
#endif
}

std::string path_display_text(const std::filesystem::path& path) {
#if defined(_WIN32)
  // One U+FFFD for each unpaired surrogate: it is the one unit of the name that is not text.
  std::wstring shown = path.native();
  auto is_high = [](wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
  auto is_low = [](wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
  for (size_t i = 0; i < shown.size(); ++i) {
    // A valid pair is passed over whole so its low half is not replaced. For example, D83D DE00
    // stays, while D83D alone or DE00 alone becomes FFFD.
    if (is_high(shown[i]) && i + 1 < shown.size() && is_low(shown[i + 1])) {
      ++i;
    } else if (is_high(shown[i]) || is_low(shown[i])) {
      shown[i] = 0xFFFD;
    }
  }
  return utf8_from_wide(shown);
#else
  return replace_invalid_utf8(path.native());
#endif
}

// For example, "Access is denied" with a/b gives "Access is denied: a/b".
std::string error_naming(std::string_view error, const std::filesystem::path& path) {
  std::string text(error);
  text += ": ";
  text += path_display_text(path);
  return text;
}

}  // namespace vellomar::platform
