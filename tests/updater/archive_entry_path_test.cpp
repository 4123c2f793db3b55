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
    std::optional<std::filesystem::path> path = safe_relative_path(c.name, PathRules::Posix);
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

// Names that only Windows makes dangerous: refused under its rules on every build, so both
// rule sets are tested wherever the tests run, and kept as plain names under POSIX rules.
TEST(SafeRelativePath, RefusesNamesThatWindowsReadsAsDevicesStreamsOrOtherNames) {
  const char* names[] = {
      "bin/C:x.dll",        // drive-relative below the top
      "1:/x.dll",           // not a drive, but a stream of a file named 1
      "readme.txt:hidden",  // an alternate data stream of readme.txt
      "bin/game.dll:evil",  // a stream of an existing file
      "CON",
      "con",
      "Con.txt",
      "bin/aux.txt",
      "NUL.tar.gz",
      "prn",
      "COM1",
      "com9.log",
      "LPT1",
      "lpt0",
      "COM0",
      "CON .txt",
      "LpT\xC2\xB9",
      "bin/COM\xC2\xB3.dll",
      "CONIN$",  // the console's input and output
      "conout$",
      "bin/CONOUT$.log",
      "ConIn$ .txt",
      "a<b.txt",  // characters the system refuses in names
      "a>b.txt",
      "say \"hi\".txt",
      "a|b.txt",
      "what?.txt",
      "bin/*.dll",
      "line\rbreak.txt",  // control characters 1 to 31
      "tab\there",
      "\x01.txt",
      "bin/unit\x1fsep/x.dll",
      "trailing.",  // saved as "trailing"
      "trailing ",  // saved as "trailing"
      "dir./x.dll",
      "dir /x.dll",
      "...",
  };
  for (const char* name : names) {
    EXPECT_FALSE(safe_relative_path(name, PathRules::Windows)) << "accepted " << name;
    std::optional<std::filesystem::path> posix = safe_relative_path(name, PathRules::Posix);
    ASSERT_TRUE(posix) << "refused under POSIX rules: " << name;
  }
  // Near misses stay ordinary names under both rules.
  for (const char* name :
       {"CONSOLE.txt", "bin/auxiliary.dll", "COM10", "LPT", "com1x", "NULL", "a.b/c", ".hidden",
        "my con.txt", "LPT\xC2\xB4", "CONIN", "CONOUT$x", "CON$", "cost$.txt",
        "a+b=c (1) [2] {3} #4 %5 &6 '7'.txt", "del\x7f.txt"}) {
    for (PathRules rules : {PathRules::Windows, PathRules::Posix}) {
      std::optional<std::filesystem::path> path = safe_relative_path(name, rules);
      ASSERT_TRUE(path) << name;
      EXPECT_EQ(path->generic_string(), name);
    }
  }
}

TEST(IsPlayerDataPath, ComparesTheFirstPartOnlyIgnoringCase) {
  for (const char* owned :
       {"mods/a.txt", "Mods/x.dll", "MEMCARD", "memcard/Slot2/Profile.sav", "CONFIG.INI",
        "config.ini", "launcher.json", "Launcher.JSON", "launcher.json.bad", "LAUNCHER.json.BAD"}) {
    EXPECT_TRUE(is_player_data_path(owned)) << owned;
  }
  for (const char* shipped :
       {"bin/config.ini", "data/mods/x.dll", "modsx/a.txt", "config.ini.bak", "launcher.json.bak",
        "bin/launcher.json.bad", ".vellomar-runtime.json", "Burnout_PC.exe"}) {
    EXPECT_FALSE(is_player_data_path(shipped)) << shipped;
  }
}

TEST(IsUpdateOwnPath, MatchesTheArchiveTheRecordTheLocksAndTheirTemporariesHoweverSpelt) {
  struct Case {
    const char* entry_name;
    bool is_own;
  };
  // The runtime record's temporary files: ".<name>.<16 hex digits>" on POSIX systems,
  // "<name>.<16 hex digits>.tmp" on Windows.
  const bool posix = kNativePathRules == PathRules::Posix;
  const Case cases[] = {
      {".vellomar-runtime-update.zip", true},
      {".vellomar-runtime-update.download.tmp", true},
      {".VELLOMAR-Runtime-Update.ZIP", true},
      {".Vellomar-Runtime-Update.Download.TMP", true},
      {"./.vellomar-runtime-update.zip", true},
      {"bin/../.vellomar-runtime-update.zip", true},
      {"bin\\..\\.vellomar-runtime-update.download.tmp", true},
      {"bin//./../.vellomar-runtime-update.zip", true},
      // Elsewhere, or other names: ordinary files.
      {"bin/.vellomar-runtime-update.zip", false},
      {".vellomar-runtime-update.zip.bak", false},
      {".vellomar-runtime-update.new.tmp", false},
      {"vellomar-runtime-update.zip", false},
      // The record and the update locks.
      {".vellomar-runtime.json", true},
      {".VELLOMAR-Runtime.Json", true},
      {"bin/../.vellomar-runtime.json", true},
      {".vellomar-launcher-update.lock", true},
      {".vellomar-runtime-update.lock", true},
      {".Vellomar-Runtime-Update.LOCK", true},
      {"bin/.vellomar-runtime.json", false},
      {"bin/.vellomar-runtime-update.lock", false},
      {".vellomar-runtime.json.bak", false},
      {".vellomar-update.lock", false},
      {"..vellomar-runtime.json.0123456789abcdef", posix},
      {"..VELLOMAR-Runtime.JSON.0123456789ABCDEF", posix},
      {"./..vellomar-runtime.json.fedcba9876543210", posix},
      {".vellomar-runtime.json.0123456789abcdef.tmp", !posix},
      {".Vellomar-Runtime.Json.0123456789ABCDEF.TMP", !posix},
      {"bin/..vellomar-runtime.json.0123456789abcdef", false},
      {"bin/.vellomar-runtime.json.0123456789abcdef.tmp", false},
      {"..vellomar-runtime.json.0123456789abcde", false},
      {"..vellomar-runtime.json.0123456789abcdefg", false},
      {".vellomar-runtime.json.0123456789abcdeg.tmp", false},
      {"..launcher.json.0123456789abcdef", false},
  };
  for (const Case& c : cases) {
    std::optional<std::filesystem::path> relative = safe_relative_path(c.entry_name);
    ASSERT_TRUE(relative) << c.entry_name;
    EXPECT_EQ(is_update_own_path(*relative), c.is_own) << c.entry_name;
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
