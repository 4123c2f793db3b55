#include "updater/entry_places.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "platform/target_platform.h"
#include "platform/utf8_path.h"

namespace vellomar {
namespace {

// Paths from UTF-8, as the extraction makes them from entry names.
Places file(const char* relative, const char* staging) {
  return file_places(platform::path_from_utf8(relative), platform::path_from_utf8(staging));
}

TEST(PlacesInUse, AFileClashesWithAFileOrFolderInUseAndSharedFoldersNever) {
  PlacesInUse in_use;
  in_use.add(file("bin/game.dll", "bin/game.new.tmp"));
  in_use.add(folder_places("data/maps"));
  in_use.add(file("bin/other.dll", "bin/other.new.tmp"));

  struct Case {
    Places later;
    bool clashes;
  };
  const Case cases[] = {
      {file("bin/game.dll", "bin/game.new.tmp"), true},
      {file("BIN/Game.DLL", "BIN/Game.new.tmp"), true},          // one file on Windows
      {file("bin/game.new.tmp", "bin/game.new.new.tmp"), true},  // an entry's staging file
      {file("bin/game.exe", "bin/game.new.tmp"), true},          // the same staging file
      {file("bin/game.dll/x", "bin/game.dll/x.new.tmp"), true},  // inside a file
      {folder_places("bin/game.dll"), true},
      {file("data/maps", "data/maps.new.tmp"), true},  // a file where a folder is needed
      {file("data", "data.new.tmp"), true},
      {file("bin/third.dll", "bin/third.new.tmp"), false},  // only folders shared
      {file("data/maps/city.bin", "data/maps/city.new.tmp"), false},
      {folder_places("data/maps/city"), false},
      {folder_places("bin"), false},
      {file("game.dll", "game.new.tmp"), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(in_use.clash(c.later), c.clashes)
        << c.later.folder << " / " << (c.later.files.empty() ? "" : c.later.files[0]);
  }

  // A place goes once the last entry using it is through.
  in_use.remove(file("bin/game.dll", "bin/game.new.tmp"));
  EXPECT_FALSE(in_use.clash(file("bin/game.dll", "bin/game.new.tmp")));
  EXPECT_TRUE(in_use.clash(file("bin/other.dll", "bin/other.new.tmp")));
  EXPECT_TRUE(in_use.clash(file("bin", "bin.new.tmp")));
  in_use.remove(file("bin/other.dll", "bin/other.new.tmp"));
  in_use.remove(folder_places("data/maps"));
  for (const Case& c : cases)
    EXPECT_FALSE(in_use.clash(c.later));
  EXPECT_EQ(in_use.size(), 0u);
}

TEST(PlacesInUse, NamesOneFileOnWindowsBeyondAsciiClashThere) {
  // Windows' names fold these letters, so each pair is one file or folder there; POSIX names
  // are exact.
  const bool one_file = platform::kTargetPlatform == platform::TargetPlatform::Windows;
  const std::pair<Places, Places> pairs[] = {
      {file("bin/\xC3\x84.dll", "bin/\xC3\x84.new.tmp"),
       file("bin/\xC3\xA4.dll", "bin/\xC3\xA4.new.tmp")},  // Ä, ä
      {file("\xC3\x9C/f.dll", "\xC3\x9C/f.new.tmp"),
       file("\xC3\xBC/f.dll", "\xC3\xBC/f.new.tmp")},  // Ü, ü
      {folder_places(platform::path_from_utf8("\xCE\xA3")),
       file("\xCF\x83", "\xCF\x83.new.tmp")},                                  // Σ, σ
      {file("a.dll", "\xC3\x89.new.tmp"), file("b.dll", "\xC3\xA9.new.tmp")},  // É, é
  };
  for (const auto& [first, second] : pairs) {
    PlacesInUse in_use;
    in_use.add(first);
    EXPECT_EQ(in_use.clash(second), one_file) << second.folder << " / " << second.files.size();
  }
}

TEST(PlacesInUse, HoldsEachLevelOnceHoweverDeepThePaths) {
  // Two entries 900 folders deep that share all but their top folder: one name per level and
  // entry, not one path per level.
  std::string deep;
  for (int level = 0; level < 900; ++level)
    deep += "d/";
  PlacesInUse in_use;
  in_use.add(file_places("a/" + deep + "f.bin", "a/" + deep + "f.new.tmp"));
  in_use.add(file_places("b/" + deep + "f.bin", "b/" + deep + "f.new.tmp"));
  EXPECT_EQ(in_use.size(), 2u * (1 + 900 + 2));
  EXPECT_TRUE(in_use.clash(file_places("b/" + deep + "f.bin", "b/" + deep + "f.new.tmp")));
  // A file where the innermost folder of the first is.
  const std::string innermost = "a/" + deep.substr(0, deep.size() - 1);
  EXPECT_TRUE(in_use.clash(file_places(innermost, innermost + ".new.tmp")));
  EXPECT_FALSE(in_use.clash(folder_places("a/" + deep + "e")));
}

}  // namespace
}  // namespace vellomar
