#pragma once

#include <filesystem>
#include <string_view>

namespace vellomar::platform {

// A path from UTF-8 text (the command line, launcher.json, archive entry names). The
// standard library reads a narrow string in the C runtime's code page on Windows, which
// would turn every non-ASCII name into another one; path::string() already gives UTF-8 back.
std::filesystem::path path_from_utf8(std::string_view text);

}  // namespace vellomar::platform
