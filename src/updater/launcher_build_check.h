#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "platform/output_file.h"
#include "platform/target_platform.h"

namespace vellomar {

// How many of a file's first bytes is_program_for looks at, at most.
inline constexpr size_t kProgramStartBytes = 4096;

// True when `start`, the first bytes of a file, begins a program that `system` starts on an
// x86-64 machine. On Linux: an ELF file of the 64-bit class, little-endian, for x86-64
// (machine 62), or a script beginning with "#!". On Windows: a PE32+ image for x64 ("MZ", the
// offset of the PE header at 0x3c, "PE\0\0" there within these bytes, machine 0x8664 and the
// optional header's magic 0x20b). Anything else is not: a web page, an empty or short file, a
// 32-bit or ARM program, the other system's programs.
bool is_program_for(std::string_view start, platform::TargetPlatform system);

// Refuses a downloaded launcher build that this system could not start, which would take the
// launcher's place and fail every start after it: "The downloaded launcher is not an
// executable for this system", or the system's text and the build's path (see error_naming)
// when the file cannot be read. The build is still open from its download and is read through
// the open file, not through its name.
Result<void> check_launcher_build(platform::OutputFile& build);

}  // namespace vellomar
