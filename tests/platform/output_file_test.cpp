#include "platform/output_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include "support/name_swap.h"
#include "support/test_support.h"

namespace vellomar::platform {
namespace {

using vellomar::testing::NameSwap;
using vellomar::testing::read_text;
using vellomar::testing::TempDir;
using vellomar::testing::write_text;

Result<void> create_and_write(const std::filesystem::path& path, std::string_view bytes) {
  Result<OutputFile> file = OutputFile::create(path);
  if (!file) return fail(file.error());
  if (Result<void> written = file->write_all(bytes); !written) return written;
  return file->close();
}

// Whatever a download or a staging file finds at its name, its bytes go to a new file of its
// own: a leftover is replaced from its start, and a link (symbolic or hard) to a file outside
// the folder is taken away, never written through.
TEST(OutputFile, ReplacesWhatIsAtItsNameWithoutWritingThroughIt) {
  struct Case {
    const char* what;
    std::function<void(const std::filesystem::path& outside, const std::filesystem::path& name)>
        place;
  };
  const Case cases[] = {
    {"nothing", [](const auto&, const auto&) {}},
    {"a longer leftover",
     [](const auto&, const auto& name) { write_text(name, std::string(100'000, 'x')); }},
#if !defined(_WIN32)  // links without privileges, file modes
    {"a read-only leftover",
     [](const auto&, const auto& name) {
       write_text(name, "left over");
       std::filesystem::permissions(name, std::filesystem::perms(0400));
     }},
    {"a symbolic link",
     [](const auto& outside, const auto& name) { std::filesystem::create_symlink(outside, name); }},
    {"a hard link", [](const auto& outside,
                       const auto& name) { std::filesystem::create_hard_link(outside, name); }},
#endif
  };
#if !defined(_WIN32)
  const mode_t kMask = 022;
  struct MaskedWhileHere {
    mode_t previous;
    ~MaskedWhileHere() { ::umask(previous); }
  } masked{::umask(kMask)};
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::filesystem::path outside = dir / "outside.dll";
    const std::filesystem::path name = dir / "game" / "runtime.download.tmp";
    std::filesystem::create_directory(dir / "game");
    write_text(outside, "a file of someone else");
    c.place(outside, name);

    Result<void> written = create_and_write(name, "new bytes");
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(read_text(name), "new bytes");
    EXPECT_FALSE(std::filesystem::is_symlink(name));
    EXPECT_EQ(read_text(outside), "a file of someone else");
#if !defined(_WIN32)
    // A file of its own, with the mode of a new file, whatever the name held before.
    struct stat info {};
    ASSERT_EQ(::lstat(name.c_str(), &info), 0);
    EXPECT_EQ(info.st_nlink, 1u);
    EXPECT_EQ(info.st_mode & 0777, 0666u & ~kMask);
#endif
  }
}

// Another program puts its file back at the name each time it is freed: the creation gives up
// with a clear text after a few tries, and that file keeps its bytes. Put back once only, the
// next try gets the name.
TEST(OutputFile, GivesUpWhenTheNameIsTakenAgainEachTimeItIsFreed) {
  TempDir dir;
  const std::filesystem::path outside = dir / "outside.dll";
  const std::filesystem::path name = dir / "x.new.tmp";
  write_text(outside, "a file of someone else");
  auto put_back = [&](const std::filesystem::path& beside) {
#if defined(_WIN32)  // Wine makes no links: an ordinary file takes the name
    write_text(beside, "a file of someone else");
#else
    std::filesystem::create_symlink(outside, beside);
#endif
  };
  {
    NameSwap swap(name, put_back);
    Result<OutputFile> file = OutputFile::create(name);
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error(),
              "The name was taken again each time it was freed: " + testing::file_exists_text());
    EXPECT_EQ(swap.swaps(), OutputFile::kCreationAttempts);
  }
  EXPECT_EQ(read_text(outside), "a file of someone else");
  EXPECT_EQ(read_text(name), "a file of someone else");

  NameSwap once(name, put_back, 1);
  Result<void> written = create_and_write(name, "new bytes");
  ASSERT_TRUE(written) << written.error();
  EXPECT_EQ(once.swaps(), 1);
  EXPECT_EQ(read_text(name), "new bytes");
  EXPECT_EQ(read_text(outside), "a file of someone else");
}

}  // namespace
}  // namespace vellomar::platform
