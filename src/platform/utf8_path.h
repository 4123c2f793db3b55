#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace vellomar::platform {

// A path from UTF-8 text (the command line, launcher.json, archive entry names). The
// standard library reads a narrow string in the C runtime's code page on Windows, which
// would turn every non-ASCII name into another one.
std::filesystem::path path_from_utf8(std::string_view text);

// The path's own text, exactly: on Windows its UTF-16 name as UTF-8 with a lone surrogate (a
// name may hold one) kept as the three bytes its number would take, so that path_from_utf8
// gives the same path back; on POSIX its bytes. For comparing and keeping names, never for
// showing them. path::string() would throw on such a Windows name instead.
std::string utf8_from_path(const std::filesystem::path& path);

// The path as messages show it: its text with every part that is not text (an unpaired
// surrogate on Windows, a byte outside a UTF-8 sequence on POSIX) shown as U+FFFD.
std::string path_display_text(const std::filesystem::path& path);

// "{error}: {path}", the path as messages show it: the form of a failure that names the file
// it concerned after the system's text.
std::string error_naming(std::string_view error, const std::filesystem::path& path);

}  // namespace vellomar::platform
