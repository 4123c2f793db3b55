#include "platform/name_case.h"

#include <windows.h>

#include "platform/wide_text.h"

namespace vellomar::platform {
namespace {

bool is_surrogate(wchar_t unit) {
  return unit >= 0xD800 && unit <= 0xDFFF;
}

// The invariant locale's upper case is the table the file system compares names with; it
// maps each UTF-16 unit to one unit, and `out` has room for as many as `text` holds.
bool upper_case(const wchar_t* text, int length, wchar_t* out) {
  return ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text, length, out, length, nullptr,
                         nullptr, 0) == length;
}

}  // namespace

std::string case_folded_text(const std::filesystem::path& path) {
  const std::wstring& text = path.native();
  if (text.empty()) return {};
  std::wstring folded(text.size(), L'\0');
  const int length = static_cast<int>(text.size());
  if (!upper_case(text.data(), length, folded.data())) {
    // A unit the call will not map as part of the whole (a lone surrogate, which a name may
    // hold) stays as it is; every other unit is mapped on its own.
    for (size_t i = 0; i < text.size(); ++i) {
      if (!upper_case(&text[i], 1, &folded[i])) folded[i] = text[i];
    }
  }
  // The file system upper-cases each unit on its own, so a character beyond the first 65,536
  // (a pair of surrogates) keeps its case there, where the call would map it as a whole.
  for (size_t i = 0; i < text.size(); ++i) {
    if (is_surrogate(text[i])) folded[i] = text[i];
  }
  return utf8_from_wide(folded);
}

}  // namespace vellomar::platform
