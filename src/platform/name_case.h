#pragma once

// Names that the file system takes for one file, for code that must tell which entries of an
// archive meet before any of them is on disk.

#include <filesystem>
#include <string>

namespace vellomar::platform {

// The path's text (exactly as utf8_from_path gives it) with its letters folded so that names
// the system's file names take for one compare equal. On Windows each UTF-16 unit is
// upper-cased by the system's own table, as NTFS compares names: Ä and ä, É and é, Σ and σ
// name one file there, and so do ASCII letters of either case. On POSIX systems, whose names
// are exact, only the ASCII letters are folded (to lower case), so that names which would be
// one file on Windows are kept apart there too.
std::string case_folded_text(const std::filesystem::path& path);

}  // namespace vellomar::platform
