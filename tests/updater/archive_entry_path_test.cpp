#include "updater/archive_entry_path.h"

#include <gtest/gtest.h>

#include <string>

namespace vellomar {
namespace {

TEST(SafeRelativePath, NormalisesNamesThatStayInsideTheFolder) {
  struct Case {
    std::string name;
    const char* expected;
  };
  const Case cases[] = {
      {"bin/game.dll", "bin/game.dll"},
      {"bin\\game.dll", "bin/game.dll"},  // both separators split
      {"a/./b//c.txt", "a/b/c.txt"},
      {"a/../b.txt", "b.txt"},
      {"x/../Mods/a.txt", "Mods/a.txt"},  // resolved before the player-data test looks
      {"bin/", "bin"},
      {".hidden", ".hidden"},
      {"C/x.dll", "C/x.dll"},    // a folder named C, not a drive
      {"1:/x.dll", "1:/x.dll"},  // drives are letters
  };
  for (const Case& c : cases) {
    std::optional<std::filesystem::path> path = safe_relative_path(c.name);
    ASSERT_TRUE(path) << c.name;
    EXPECT_EQ(path->generic_string(), c.expected) << c.name;
  }
}

TEST(SafeRelativePath, RejectsNamesThatLeaveOrReplaceTheFolder) {
  const std::string names[] = {
      "../x.dll",
      "sub/../../x.dll",
      "a\\..\\..\\x.dll",
      "..\\x.dll",
      "/x.dll",
      "\\x.dll",
      "\\\\server\\share\\x.dll",
      "//server/share/x.dll",
      "C:/x.dll",
      "c:x.dll",
      "C:\\x.dll",
      std::string("evil.dll\0.txt", 13),
      "",
      ".",
      "./",
      "a/..",
  };
  for (const std::string& name : names) {
    EXPECT_FALSE(safe_relative_path(name)) << "accepted " << name;
  }
}

TEST(IsPlayerDataPath, ComparesTheFirstPartOnlyIgnoringCase) {
  for (const char* owned : {"mods/a.txt", "Mods/x.dll", "MEMCARD", "memcard/Slot2/Profile.sav",
                            "CONFIG.INI", "config.ini", "launcher.json", "Launcher.JSON"}) {
    EXPECT_TRUE(is_player_data_path(owned)) << owned;
  }
  for (const char* shipped : {"bin/config.ini", "data/mods/x.dll", "modsx/a.txt", "config.ini.bak",
                              ".vellomar-runtime.json", "Burnout_PC.exe"}) {
    EXPECT_FALSE(is_player_data_path(shipped)) << shipped;
  }
}

TEST(StagingPath, ReplacesOnlyTheLastExtensionOfTheFileName) {
  struct Case {
    const char* target;
    const char* expected;
  };
  const Case cases[] = {
      {"game/bin/game.dll", "game/bin/game.new.tmp"},
      {"game/README", "game/README.new.tmp"},
      {"game/data/pack.tar.gz", "game/data/pack.tar.new.tmp"},
      {"game/.hidden", "game/.hidden.new.tmp"},
      {"game/dir.v2/file", "game/dir.v2/file.new.tmp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(staging_path(c.target).generic_string(), c.expected) << c.target;
  }
}

}  // namespace
}  // namespace vellomar
