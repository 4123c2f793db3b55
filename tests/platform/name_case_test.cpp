#include "platform/name_case.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/target_platform.h"
#include "platform/utf8_path.h"
#include "support/test_support.h"

namespace vellomar::platform {
namespace {

constexpr bool kWindows = kTargetPlatform == TargetPlatform::Windows;

// Pairs of names and whether Windows' file names take them for one file; POSIX names are
// exact, and only ASCII letters fold there.
struct NamePair {
  const char* first;
  const char* second;
  bool one_on_windows;
  bool ascii_case_only;
};
const NamePair kPairs[] = {
    {"Game.DLL", "game.dll", true, true},
    {"bin/\xC3\x84.dll", "bin/\xC3\xA4.dll", true, false},    // Ä, ä
    {"\xC3\x9C", "\xC3\xBC", true, false},                    // Ü, ü
    {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", true, false},  // Été, éTÉ
    {"\xCE\xA3.dat", "\xCF\x83.dat", true, false},            // Σ, σ
    {"\xD0\x96", "\xD0\xB6", true, false},                    // Ж, ж
    {"\xC5\xB8", "\xC3\xBF", true, false},                    // Ÿ, ÿ
    {"\xC7\x84", "\xC7\x86", true, false},                    // DŽ, dž
    {"\xEF\xBC\xA1", "\xEF\xBD\x81", true, false},            // fullwidth A, a
    {"\xC3\x9F", "SS", false, false},                         // ß is no SS
    {"\xE2\x84\xAA", "k", false, false},                      // the Kelvin sign is no k
    {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", false, false},   // Deseret: beyond one unit
    {"a.dll", "b.dll", false, false},
};

TEST(CaseFoldedText, NamesFoldAlikeWhereTheFileSystemTakesThemForOneFile) {
  testing::TempDir root;
  for (const NamePair& pair : kPairs) {
    SCOPED_TRACE(std::string(pair.first) + " / " + pair.second);
    const bool alike = case_folded_text(path_from_utf8(pair.first)) ==
                       case_folded_text(path_from_utf8(pair.second));
    EXPECT_EQ(alike, kWindows ? pair.one_on_windows : pair.ascii_case_only);
    if (kWindows) {
      // The file system itself: the second name finds the file made under the first.
      const std::filesystem::path folder = root / std::to_string(&pair - kPairs);
      testing::write_text(folder / path_from_utf8(pair.first), "first");
      EXPECT_EQ(std::filesystem::exists(folder / path_from_utf8(pair.second)), alike);
    }
  }
}

TEST(CaseFoldedText, KeepsANameThatIsNotTextExactlyApartFromItsLetters) {
#if defined(_WIN32)
  // A lone surrogate stays as it is; the letters around it fold.
  EXPECT_EQ(case_folded_text(std::wstring{L'a', wchar_t(0xD800), L'\xE4'}),
            utf8_from_path(std::wstring{L'A', wchar_t(0xD800), L'\xC4'}));
#else
  EXPECT_EQ(case_folded_text("A\xE9z"), "a\xE9z");  // a byte that is no letter stays
#endif
}

}  // namespace
}  // namespace vellomar::platform
