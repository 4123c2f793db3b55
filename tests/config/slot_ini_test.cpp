/*
 * Tests write_slot_ini, checked by reading the written file back as text and through
 * scan_save_slots. It checks that the file is a three-line [Slot] file with CRLF endings in the
 * slot's folder under Memcard, with slot 1 in Memcard itself. It checks that an older file is
 * replaced whole. It checks that a failure returns the system's error text and leaves no extra
 * file beside slot.ini.
 */
#include "config/slot_ini.h"

#include <gtest/gtest.h>

#include "config/save_slots.h"
#include "support/test_support.h"

namespace vellomar {
namespace {

using testing::names_in;
using testing::read_text;
using testing::TempDir;
using testing::write_text;

TEST(WriteSlotIni, WritesTheSlotsFolderWithCrLfLinesAndReadsBackAsTheSlotsName) {
  struct Case {
    uint64_t number;
    std::string name;
    std::filesystem::path file;
  };
  // An empty name still gives a LicenseName= line with nothing after the equals sign.
  const Case cases[] = {
      {1, "Ada", "Memcard/slot.ini"},  // slot 1 lives in Memcard itself
      {4, "Kim Lee", "Memcard/Slot4/slot.ini"},
      {8, "", "Memcard/Slot8/slot.ini"},
  };
  for (const Case& c : cases) {
    TempDir game;
    ASSERT_TRUE(write_slot_ini(game.path(), c.number, c.name)) << c.number;
    EXPECT_EQ(read_text(game / c.file),
              "[Slot]\r\nId=" + std::to_string(c.number) + "\r\nLicenseName=" + c.name + "\r\n");
    // A folder holding only slot.ini shows that no temporary file was left behind.
    EXPECT_EQ(names_in(game / c.file.parent_path()), std::vector<std::string>{"slot.ini"});
    // scan_save_slots is indexed from zero, so slot 4 is element 3.
    EXPECT_EQ(scan_save_slots(game.path())[c.number - 1].license_name, c.name);
  }
}

TEST(WriteSlotIni, ReplacesAnOlderFileWhole) {
  TempDir game;
  // The older file is longer and has an Extra key, so any leftover tail of it would show in the
  // comparison.
  write_text(game / "Memcard/Slot2/slot.ini",
             "[Slot]\r\nId=2\r\nLicenseName=A much longer older name\r\nExtra=1\r\n");
  ASSERT_TRUE(write_slot_ini(game.path(), 2, "Bo"));
  EXPECT_EQ(read_text(game / "Memcard/Slot2/slot.ini"), "[Slot]\r\nId=2\r\nLicenseName=Bo\r\n");
}

TEST(WriteSlotIni, ReportsTheSystemsErrorWhenTheFolderOrFileCannotBeMade) {
  TempDir game;
  // A file where the Memcard folder must go.
  write_text(game / "Memcard", "not a folder");
  Result<void> saved = write_slot_ini(game.path(), 3, "Ada");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), testing::not_a_directory_text());

  // A folder where slot.ini must go.
  TempDir other;
  std::filesystem::create_directories(other / "Memcard/slot.ini");
  saved = write_slot_ini(other.path(), 1, "Ada");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), testing::is_a_directory_text());
  EXPECT_EQ(names_in(other / "Memcard"), std::vector<std::string>{"slot.ini"});

  // A read-only slot.ini keeps its contents and no temporary file is left beside it.
  TempDir third;
  write_text(third / "Memcard/Slot2/slot.ini", "[Slot]\r\nId=2\r\nLicenseName=Bo\r\n");
  // 0444 makes the file read-only for everyone.
  std::filesystem::permissions(third / "Memcard/Slot2/slot.ini", std::filesystem::perms(0444));
  saved = write_slot_ini(third.path(), 2, "Changed");
  ASSERT_FALSE(saved);
  EXPECT_EQ(saved.error(), testing::access_denied_text());
  EXPECT_EQ(read_text(third / "Memcard/Slot2/slot.ini"), "[Slot]\r\nId=2\r\nLicenseName=Bo\r\n");
  EXPECT_EQ(names_in(third / "Memcard/Slot2"), std::vector<std::string>{"slot.ini"});
}

}  // namespace
}  // namespace vellomar
