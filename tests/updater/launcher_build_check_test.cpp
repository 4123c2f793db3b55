/*
 * Tests how a program is recognised from its first bytes, and how a downloaded launcher build is
 * checked. The helpers write minimal ELF headers and PE images byte by byte. The cases show what
 * passes: 64-bit little-endian x86-64 ELF files and "#!" scripts count for Linux, and PE32+ images
 * for AMD64 count for Windows. Other architectures, other classes or byte orders, cut-off headers
 * and non-programs pass for neither. check_launcher_build takes the still-open output file of a
 * download and reads it from its start through that open file.
 */
#include "updater/launcher_build_check.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/output_file.h"
#include "support/test_support.h"

namespace vellomar {
namespace {

using platform::TargetPlatform;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

// Writes the low `size` bytes of `value`, least significant first. For example, 0x8664 with size 2
// becomes the bytes 0x64 then 0x86. The caller must keep offset + size within `bytes`.
void put_little_endian(std::string& bytes, size_t offset, uint32_t value, size_t size) {
  for (size_t i = 0; i < size; ++i)
    bytes[offset + i] = static_cast<char>(value >> (8 * i) & 0xff);
}

// The 64 bytes of an ELF header with the given class, byte order and machine.
std::string elf_header(char elf_class, char byte_order, uint16_t machine) {
  // Only the magic, class, byte order, version, file type and machine are set; every other header
  // byte stays zero.
  std::string header(64, '\0');
  header.replace(0, 4,
                 "\x7f"
                 "ELF");
  header[4] = elf_class;
  header[5] = byte_order;
  header[6] = 1;                        // version
  put_little_endian(header, 16, 2, 2);  // an executable
  put_little_endian(header, 18, machine, 2);
  return header;
}

// A DOS stub whose offset at 0x3c names a PE header at `header_at`, with the machine and the
// optional header's magic given; `size` bytes in all.
std::string pe_header(uint16_t machine, uint16_t magic, uint32_t header_at = 0x80,
                      size_t size = 0x200) {
  // A zero-filled image of `size` bytes. The offset at 0x3c is always written, even when it points
  // past the end of the image.
  std::string image(size, '\0');
  image.replace(0, 2, "MZ");
  put_little_endian(image, 0x3c, header_at, 4);
  // Each field is written only if it fits inside `size`, so a header offset beyond the image
  // writes none of it. The machine field follows the 4-byte signature, and the magic comes 20
  // bytes further on.
  if (header_at + 4 <= size) image.replace(header_at, 4, std::string("PE\0\0", 4));
  if (header_at + 6 <= size) put_little_endian(image, header_at + 4, machine, 2);
  if (header_at + 26 <= size) put_little_endian(image, header_at + 24, magic, 2);
  return image;
}

// kX86_64 is the ELF machine number for x86-64, kAmd64 the PE machine type for AMD64, and
// kPe32Plus the optional-header magic of PE32+.
constexpr uint16_t kX86_64 = 62;
constexpr uint16_t kAmd64 = 0x8664;
constexpr uint16_t kPe32Plus = 0x20b;

TEST(IsProgramFor, KnowsEachSystemsProgramsByTheirFirstBytes) {
  struct Case {
    const char* what;
    std::string start;
    bool linux_program;
    bool windows_program;
  };
  // The case cut to 18 bytes keeps the magic, class and file type but ends just before the machine
  // field. It must fail, not read past the end.
  const Case cases[] = {
      {"ELF 64-bit x86-64", elf_header(2, 1, kX86_64), true, false},
      {"ELF 32-bit i386", elf_header(1, 1, 3), false, false},
      {"ELF 64-bit x86-64 big-endian", elf_header(2, 2, kX86_64), false, false},
      {"ELF 64-bit AArch64", elf_header(2, 1, 183), false, false},
      {"ELF cut after its class", elf_header(2, 1, kX86_64).substr(0, 18), false, false},
      {"script", "#!/bin/sh\nexit 0\n", true, false},
      {"script marker alone", "#!", true, false},
      {"PE32+ x64", pe_header(kAmd64, kPe32Plus), false, true},
      {"PE32+ x64, header far in", pe_header(kAmd64, kPe32Plus, 0xf00, 0x1000), false, true},
      {"PE32 i386", pe_header(0x14c, 0x10b), false, false},
      {"PE32 magic for x64", pe_header(kAmd64, 0x10b), false, false},
      {"PE32+ ARM64", pe_header(0xaa64, kPe32Plus), false, false},
      {"PE header beyond the bytes read", pe_header(kAmd64, kPe32Plus, 0x1000, 0x200), false,
       false},
      {"PE header offset near 4 GiB", pe_header(kAmd64, kPe32Plus, 0xfffffff0, 0x200), false,
       false},
      {"PE header cut before its magic", pe_header(kAmd64, kPe32Plus, 0x80, 0x80 + 25), false,
       false},
      {"DOS program without a PE header", "MZ" + std::string(0x3e, '\0'), false, false},
      {"MZ alone", "MZ", false, false},
      {"web page", "<html>Bad gateway</html>\n", false, false},
      {"empty", "", false, false},
      {"one byte", "#", false, false},
  };
  // Each start is asked about both systems, so a case also shows that no start counts as a program
  // for both.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(is_program_for(c.start, TargetPlatform::Linux), c.linux_program);
    EXPECT_EQ(is_program_for(c.start, TargetPlatform::Windows), c.windows_program);
  }
}

TEST(CheckLauncherBuild, TakesThisSystemsProgramsOnly) {
  // The system this build is not for, so the test can check that a real program is refused as the
  // other system's.
  constexpr TargetPlatform kOther = platform::kTargetPlatform == TargetPlatform::Linux
                                        ? TargetPlatform::Windows
                                        : TargetPlatform::Linux;
  TempDir dir;
  // A build as its download leaves it: written, still open, read through the open file.
  int builds = 0;
  // Each call creates a new file, build1, build2 and so on, writes the bytes and returns the file
  // still open, with its write position at the end.
  auto downloaded = [&](const std::string& bytes) {
    Result<platform::OutputFile> file =
        platform::OutputFile::create(dir / ("build" + std::to_string(++builds)));
    EXPECT_TRUE(file) << file.error();
    EXPECT_TRUE(file->write_all(bytes));
    return std::move(*file);
  };
  // Real programs of this build: the launcher itself, and on Windows the stand-in the tests
  // serve as a new launcher build.
  std::vector<std::filesystem::path> programs = {testing::launcher_binary()};
#if defined(_WIN32)
  programs.push_back(VELLOMAR_RECORD_ARGUMENTS);
#endif
  for (const std::filesystem::path& program : programs) {
    SCOPED_TRACE(program.string());
    std::string bytes = read_text(program);
    platform::OutputFile build = downloaded(bytes);
    Result<void> checked = check_launcher_build(build);
    EXPECT_TRUE(checked) << checked.error();
    // The same prefix that was accepted here must be refused for the other system.
    EXPECT_FALSE(is_program_for(bytes.substr(0, kProgramStartBytes), kOther));
  }

  platform::OutputFile page = downloaded("<html>Bad gateway</html>\n");
  Result<void> refused = check_launcher_build(page);
  ASSERT_FALSE(refused);
  // A page served in place of a build gets this fixed message rather than a parse detail.
  EXPECT_EQ(refused.error(), "The downloaded launcher is not an executable for this system");

  // Read from the file's start, wherever its writing stopped, and whatever its name holds now.
  platform::OutputFile launcher = downloaded(read_text(testing::launcher_binary()));
  // The path is moved away and a web page is written under the old name. The check still passes,
  // so it reads through the open handle from offset 0. It reopens nothing by name and does not
  // start where the writing stopped.
  std::filesystem::rename(launcher.path(), dir / "elsewhere");
  write_text(launcher.path(), "<html>Bad gateway</html>\n");
  Result<void> renamed = check_launcher_build(launcher);
  EXPECT_TRUE(renamed) << renamed.error();
}

}  // namespace
}  // namespace vellomar
