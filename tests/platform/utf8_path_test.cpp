#include "platform/utf8_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace vellomar::platform {
namespace {

// Names the system can hold that are not text: an unpaired surrogate in a Windows name, a byte
// outside any UTF-8 sequence in a POSIX one. Each has its exact text, which gives the same path
// back, and the form messages show.
struct OddName {
  std::filesystem::path name;
  std::string exact;
  std::string shown;
};

std::vector<OddName> odd_names() {
#if defined(_WIN32)
  return {
      {std::wstring{L'S', L'p', L'i', L'e', L'l', wchar_t(0xD800), L'x'}, "Spiel\xED\xA0\x80x",
       "Spiel\uFFFDx"},
      {std::wstring{wchar_t(0xDC00), wchar_t(0xD800)}, "\xED\xB0\x80\xED\xA0\x80",
       "\uFFFD\uFFFD"},  // the wrong order is no pair
      {std::wstring{L'a', wchar_t(0xD83C)}, "a\xED\xA0\xBC", "a\uFFFD"},  // a pair cut short
      {std::wstring{wchar_t(0xD83C), wchar_t(0xDFCE)}, "\xF0\x9F\x8F\x8E",
       "\xF0\x9F\x8F\x8E"},  // a whole pair is text
  };
#else
  return {
      {"Spiel\xE9x", "Spiel\xE9x", "Spiel\uFFFDx"},  // Latin-1
      {"\xED\xA0\x80", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"\xF0\x9F\x8F\x8E", "\xF0\x9F\x8F\x8E", "\xF0\x9F\x8F\x8E"},
  };
#endif
}

#if defined(_WIN32)
constexpr const char* kSeparator = "\\";
#else
constexpr const char* kSeparator = "/";
#endif

TEST(Utf8Path, NamesThatAreNotTextKeepTheirExactTextAndShowReplacements) {
  for (const OddName& odd : odd_names()) {
    SCOPED_TRACE(odd.shown);
    EXPECT_EQ(utf8_from_path(odd.name), odd.exact);
    EXPECT_EQ(path_from_utf8(odd.exact).native(), odd.name.native());
    EXPECT_EQ(path_display_text(odd.name), odd.shown);
  }
  const std::string text = "games/Gr\u00fc\u00dfe";  // text through and through
  EXPECT_EQ(utf8_from_path(path_from_utf8(text)), text);
  EXPECT_EQ(path_display_text(path_from_utf8(text)), text);
}

// A folder of such a name made on disk and found again through the system's own listing: its
// exact text leads back to it, and showing it throws nothing.
TEST(Utf8Path, AListedFolderWhoseNameIsNotTextIsFoundAgainFromItsText) {
  if (!testing::lone_surrogate_names_work())
    GTEST_SKIP() << "this system (Wine) cannot store a name holding a lone surrogate";
  testing::TempDir dir;
  for (const OddName& odd : odd_names()) {
    SCOPED_TRACE(odd.shown);
    std::filesystem::path made = dir / odd.name;
    ASSERT_TRUE(std::filesystem::create_directory(made));
    testing::write_text(made / "inside.txt", "found");

    std::vector<std::filesystem::path> listed;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      listed.push_back(entry.path());
    ASSERT_EQ(listed.size(), 1u);
    std::string text = utf8_from_path(listed[0]);
    EXPECT_EQ(text, utf8_from_path(made));
    EXPECT_EQ(testing::read_text(path_from_utf8(text) / "inside.txt"), "found");
    EXPECT_EQ(path_display_text(listed[0]), path_display_text(dir.path()) + kSeparator + odd.shown);
    std::filesystem::remove_all(made);
  }
}

}  // namespace
}  // namespace vellomar::platform
