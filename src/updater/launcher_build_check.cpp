/*
 * Tells from a file's first bytes whether the target system could start it as an x86-64 program,
 * and applies that test to a downloaded launcher build. check_launcher_build reads up to
 * kProgramStartBytes through the open file and passes them to is_program_for, which dispatches to
 * an ELF-or-shebang check or a PE32+ check.
 */
#include "updater/launcher_build_check.h"

#include <cstdint>
#include <string>

#include "platform/utf8_path.h"

namespace vellomar {
namespace {

// The little-endian number of `size` bytes at `offset`, which the caller has checked lie
// within `bytes`.
uint32_t little_endian(std::string_view bytes, size_t offset, size_t size) {
  uint32_t value = 0;
  // Reads from the highest byte down so that the first byte ends up lowest; e.g. bytes 3E 00 give
  // 62.
  for (size_t i = size; i-- > 0;)
    value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
  return value;
}

bool is_linux_program(std::string_view start) {
  if (start.starts_with("#!")) return true;
  constexpr size_t kMachineAt = 18;
  constexpr uint32_t kX86_64 = 62;
  return start.size() >= kMachineAt + 2 &&
         start.starts_with(
             "\x7f"
             "ELF") &&
         start[4] == 2 /* 64-bit class */ && start[5] == 1 /* little-endian */ &&
         little_endian(start, kMachineAt, 2) == kX86_64;
}

bool is_windows_program(std::string_view start) {
  constexpr size_t kHeaderOffsetAt = 0x3c;
  if (start.size() < kHeaderOffsetAt + 4 || !start.starts_with("MZ")) return false;
  size_t header = little_endian(start, kHeaderOffsetAt, 4);
  // The signature, the file header (machine first) and the optional header's magic.
  constexpr size_t kMagicAt = 24;
  // The offset comes from the file and may point past the bytes read; checking it before the
  // subtraction keeps the comparison from wrapping.
  if (header > start.size() || start.size() - header < kMagicAt + 2) return false;
  constexpr uint32_t kAmd64 = 0x8664;
  constexpr uint32_t kPe32Plus = 0x20b;
  return start.substr(header, 4) == std::string_view("PE\0\0", 4) &&
         little_endian(start, header + 4, 2) == kAmd64 &&
         little_endian(start, header + kMagicAt, 2) == kPe32Plus;
}

}  // namespace

bool is_program_for(std::string_view start, platform::TargetPlatform system) {
  switch (system) {
    case platform::TargetPlatform::Linux:
      return is_linux_program(start);
    case platform::TargetPlatform::Windows:
      return is_windows_program(start);
  }
  // Reached only for a value outside the enum's two platforms.
  return false;
}

Result<void> check_launcher_build(platform::OutputFile& build) {
  Result<std::string> start = build.read_start(kProgramStartBytes);
  if (!start) return fail(platform::error_naming(start.error(), build.path()));
  if (!is_program_for(*start, platform::kTargetPlatform))
    return fail("The downloaded launcher is not an executable for this system");
  return {};
}

}  // namespace vellomar
