#pragma once

// Conversions between UTF-8, the program's text, and UTF-16, the text of Windows' own calls.
// Pure functions, so that both builds can test them.

#include <string>
#include <string_view>

namespace vellomar::platform {

// UTF-16 code units (one per wchar_t, whatever its width) from UTF-8. A byte that is not part
// of a valid sequence becomes U+FFFD; an encoded surrogate (as utf8_from_wide writes a lone
// one) becomes that surrogate again.
std::wstring wide_from_utf8(std::string_view text);

// UTF-8 from UTF-16 code units. A surrogate without its partner is kept as the three bytes
// its number would take (as the system's own file names and variables may hold one), which
// makes the result invalid UTF-8 rather than quietly a different text.
std::string utf8_from_wide(std::wstring_view text);

}  // namespace vellomar::platform
