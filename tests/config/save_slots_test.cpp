#include "config/save_slots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/os_error.h"
#include "support/scoped_environment.h"
#include "support/test_support.h"

namespace vellomar {
namespace {

using namespace std::chrono_literals;
using testing::ScopedEnvironment;
using testing::TempDir;
using testing::write_text;

const std::string kEmpty = "Empty \xE2\x80\x94 New Career";

std::vector<std::string> names_of(const std::vector<ProfileSlot>& slots) {
  std::vector<std::string> names;
  for (const ProfileSlot& slot : slots)
    names.push_back(slot.license_name);
  return names;
}

void set_last_write(const std::filesystem::path& path, std::chrono::sys_seconds moment) {
#if defined(_WIN32)
  std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(moment));
#else
  timespec times[2] = {{moment.time_since_epoch().count(), 0},
                       {moment.time_since_epoch().count(), 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
#endif
}

TEST(SlotFolder, SlotOneIsMemcardAndTheOthersItsSubfolders) {
  const std::filesystem::path game = "/games/bp";
  struct Case {
    uint64_t number;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {0, game / "Memcard"},           {1, game / "Memcard"},
      {2, game / "Memcard" / "Slot2"}, {8, game / "Memcard" / "Slot8"},
      {9, game / "Memcard" / "Slot9"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(slot_folder(game, c.number), c.expected) << c.number;
}

TEST(SanitizeLicenseName, KeepsPrintableAsciiTrimsSpacesThenCutsAt24) {
  struct Case {
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"  Caf\u00e9 Racer\t", "Caf Racer"},
      {std::string(30, 'a'), std::string(24, 'a')},
      {std::string(23, 'b') + " cdefgh", std::string(23, 'b') + " "},  // no trim after the cut
      {"", ""},
      {"    ", ""},
      {"\u00e9\u4e2d\U0001F600", ""},
      {"Kim\nLee\x7F\x01!", "KimLee!"},
      {" ~tilde~ ", "~tilde~"},
      {"\u00A0Kim\u3000", "Kim"},  // non-ASCII spaces are dropped, not trimmed
      {"A\xFF\xFE"
       "B",
       "AB"},  // stray bytes count as non-ASCII
  };
  for (const Case& c : cases)
    EXPECT_EQ(sanitize_license_name(c.input), c.expected) << c.input;
}

TEST(ScanSaveSlots, PicksTheFirstNonEmptyNameSourceBeforeCleaning) {
  TempDir dir;
  auto slot_ini = [&](uint64_t n, const std::string& text) {
    write_text(slot_folder(dir.path(), n) / "slot.ini", text);
  };
  write_text(dir / "config.ini",
             "[Profile]\nLicenseName=Active Driver\nSlot2Name=From Config\nSlot3Name=Unused\n"
             "Slot4Name=Also Unused\nSlot6Name=  \u00e9\u00e9  \n");
  // 1: no name of its own anywhere but LicenseName, which only slot 1 may use.
  // 2: an empty LicenseName in slot.ini passes on to config.ini.
  slot_ini(2, "[Slot]\r\nId=2\r\nLicenseName=\r\n");
  // 3: slot.ini wins, and its name is cleaned.
  slot_ini(3, "[Slot]\r\nId=3\r\nLicenseName=\tRacer   X\u00e9 \r\n");
  // 4: a name of non-ASCII characters only still wins, and cleans to nothing.
  slot_ini(4, "[Slot]\nLicenseName=\u00e9\u00e8\n");
  // 5: lower-case names, a comment, another Id and other keys are all tolerated.
  slot_ini(5, "; kept by the launcher\n[slot]\nid=99\nlicensename = Lowercase\nextra=1\n");
  // 6: config.ini's name cleans to nothing.
  // 7: no source at all, although config.ini names the active driver.
  // 8: a name longer than 24 characters.
  slot_ini(8, "[Slot]\nLicenseName=ABCDEFGHIJKLMNOPQRSTUVWXYZ\n");

  std::vector<ProfileSlot> slots = scan_save_slots(dir.path());
  EXPECT_EQ(names_of(slots),
            (std::vector<std::string>{"Active Driver", "From Config", "Racer   X", "", "Lowercase",
                                      "", "", "ABCDEFGHIJKLMNOPQRSTUVWX"}));
}

// A byte that is not UTF-8 costs only the value that holds it, which counts as no name.
TEST(ScanSaveSlots, ReadsNamesFromFilesHoldingBytesThatAreNotUtf8) {
  TempDir dir;
  write_text(dir / "config.ini",
             "; pr\xE9"
             "f\xE9rences\n[Profile]\nSlot2Name=Kim\nSlot3Name=From Config\n");
  write_text(slot_folder(dir.path(), 3) / "slot.ini", "[Slot]\nLicenseName=Zo\xEB\n");
  write_text(slot_folder(dir.path(), 4) / "slot.ini", "; \xE9\n[Slot]\nLicenseName=Lee\n");
  EXPECT_EQ(names_of(scan_save_slots(dir.path())),
            (std::vector<std::string>{"", "Kim", "From Config", "Lee", "", "", "", ""}));
}

TEST(ScanSaveSlots, ListsEightSlotsWhateverIsMissing) {
  TempDir dir;
  // No Memcard folder and no config.ini.
  std::vector<ProfileSlot> slots = scan_save_slots(dir.path());
  ASSERT_EQ(slots.size(), 8u);
  for (uint64_t n = 1; n <= 8; ++n) {
    EXPECT_EQ(slots[n - 1], (ProfileSlot{slot_folder(dir.path(), n), "", kEmpty, n, 0, false}))
        << n;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "Memcard"));

  // config.ini alone names slots; slot.ini alone names them too.
  write_text(dir / "config.ini", "[Profile]\nSlot7Name=Seven\n");
  EXPECT_EQ(scan_save_slots(dir.path())[6].license_name, "Seven");
  std::filesystem::remove(dir / "config.ini");
  write_text(slot_folder(dir.path(), 2) / "slot.ini", "[Slot]\nLicenseName=Two\n");
  EXPECT_EQ(names_of(scan_save_slots(dir.path())),
            (std::vector<std::string>{"", "Two", "", "", "", "", "", ""}));
}

TEST(ScanSaveSlots, ShowsASaveWithItsSizeAndLocalLastWriteTime) {
#if defined(_WIN32)
  GTEST_SKIP() << "Wine cannot make symbolic links, and Windows takes its time zone from the "
                  "system's settings, not from TZ";
#endif
  ScopedEnvironment zone("TZ", "<+01>-1");  // one hour east of UTC, no summer time
  TempDir dir;
  auto folder = [&](uint64_t n) { return slot_folder(dir.path(), n); };
  auto new_year_eve = std::chrono::sys_days(std::chrono::year{2023} / 12 / 31) + 23h + 30min;

  write_text(folder(1) / "Profile.sav", std::string(1234, 's'));
  set_last_write(folder(1) / "Profile.sav", new_year_eve);
  write_text(folder(2) / "Profile.sav", "");  // an empty save is still a save
  set_last_write(folder(2) / "Profile.sav", new_year_eve + 90min);
  std::filesystem::create_directories(folder(3) / "Profile.sav");  // a folder is no save
  write_text(folder(4) / "Profile.ext.sav", "extension only");
  write_text(dir / "elsewhere.sav", "linked");  // a link counts as what it leads to
  set_last_write(dir / "elsewhere.sav", new_year_eve);
  std::filesystem::create_directories(folder(5));
  std::filesystem::create_symlink(dir / "elsewhere.sav", folder(5) / "Profile.sav");
  std::filesystem::create_directories(folder(6));
  std::filesystem::create_symlink(dir / "nowhere.sav", folder(6) / "Profile.sav");

  std::vector<ProfileSlot> slots = scan_save_slots(dir.path());
  EXPECT_EQ(slots[0], (ProfileSlot{folder(1), "", "2024-01-01 00:30", 1, 1234, true}));
  EXPECT_EQ(slots[1], (ProfileSlot{folder(2), "", "2024-01-01 02:00", 2, 0, true}));
  EXPECT_EQ(slots[2], (ProfileSlot{folder(3), "", kEmpty, 3, 0, false}));
  EXPECT_EQ(slots[3], (ProfileSlot{folder(4), "", kEmpty, 4, 0, false}));
  EXPECT_EQ(slots[4], (ProfileSlot{folder(5), "", "2024-01-01 00:30", 5, 6, true}));
  EXPECT_EQ(slots[5], (ProfileSlot{folder(6), "", kEmpty, 6, 0, false}));
  EXPECT_EQ(kEmpty.size(), 20u);
}

TEST(DeleteSlotSave, RemovesBothSaveFilesOrSaysTheSlotIsEmpty) {
  struct Case {
    const char* name;
    std::vector<std::string> files;    // in the slot folder before
    std::vector<std::string> folders;  // in the slot folder before
    std::string error;                 // empty: success
  };
  const Case cases[] = {
      {"both files", {"Profile.sav", "Profile.ext.sav", "slot.ini"}, {}, ""},
      {"extension file only", {"Profile.ext.sav"}, {}, ""},
      {"main file only", {"Profile.sav"}, {}, ""},
      {"neither file", {"slot.ini"}, {}, "Slot 4 is already empty"},
      {"folders in the files' places",
       {},
       {"Profile.sav", "Profile.ext.sav"},
       "Slot 4 is already empty"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto folder = slot_folder(dir.path(), 4);
    std::filesystem::create_directories(folder);
    for (const std::string& file : c.files)
      write_text(folder / file, "data");
    for (const std::string& sub : c.folders)
      std::filesystem::create_directory(folder / sub);

    Result<void> deleted = delete_slot_save(dir.path(), 4);
    if (c.error.empty()) {
      EXPECT_TRUE(deleted) << c.name << ": " << deleted.error();
    } else {
      ASSERT_FALSE(deleted) << c.name;
      EXPECT_EQ(deleted.error(), c.error) << c.name;
    }
    EXPECT_FALSE(std::filesystem::is_regular_file(folder / "Profile.sav")) << c.name;
    EXPECT_FALSE(std::filesystem::is_regular_file(folder / "Profile.ext.sav")) << c.name;
    for (const std::string& sub : c.folders)
      EXPECT_TRUE(std::filesystem::is_directory(folder / sub)) << c.name;
    if (std::find(c.files.begin(), c.files.end(), "slot.ini") != c.files.end()) {
      EXPECT_TRUE(std::filesystem::exists(folder / "slot.ini")) << c.name;
    }
  }

  // A missing Memcard folder is an empty slot too.
  TempDir bare;
  Result<void> nothing = delete_slot_save(bare.path(), 1);
  ASSERT_FALSE(nothing);
  EXPECT_EQ(nothing.error(), "Slot 1 is already empty");
}

#if defined(_WIN32)
// Makes a file impossible to delete: Windows deletes no file that a program holds open
// without sharing its deletion.
bool protect_from_deletion(const std::filesystem::path& file, bool on) {
  static HANDLE holder = INVALID_HANDLE_VALUE;
  if (!on)
    return holder != INVALID_HANDLE_VALUE &&
           ::CloseHandle(std::exchange(holder, INVALID_HANDLE_VALUE));
  holder = ::CreateFileW(file.wstring().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  return holder != INVALID_HANDLE_VALUE;
}
#else
// Makes a file impossible to delete: write protection on its folder for an ordinary user,
// the immutable attribute for root (who ignores permissions). False when neither works here.
bool protect_from_deletion(const std::filesystem::path& file, bool on) {
  if (::geteuid() != 0) {
    return ::chmod(file.parent_path().c_str(), on ? 0555 : 0755) == 0;
  }
  int descriptor = ::open(file.c_str(), O_RDONLY);
  if (descriptor < 0) return false;
  int flags = 0;
  bool done = ::ioctl(descriptor, FS_IOC_GETFLAGS, &flags) == 0;
  if (done) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    done = ::ioctl(descriptor, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(descriptor);
  return done;
}
#endif

TEST(DeleteSlotSave, StopsAtTheFirstFailureAndLeavesTheSecondFileAlone) {
  TempDir dir;
  auto folder = slot_folder(dir.path(), 2);
  write_text(folder / "Profile.sav", "main");
  write_text(folder / "Profile.ext.sav", "extension");
  if (!protect_from_deletion(folder / "Profile.sav", true)) {
    GTEST_SKIP() << "this file system cannot protect a file from its owner";
  }
  Result<void> deleted = delete_slot_save(dir.path(), 2);
  ASSERT_TRUE(protect_from_deletion(folder / "Profile.sav", false));
  ASSERT_FALSE(deleted);
#if defined(_WIN32)
  EXPECT_EQ(deleted.error(), platform::os_error_text(32));  // ERROR_SHARING_VIOLATION
#else
  int expected_code = ::geteuid() == 0 ? EPERM : EACCES;
  EXPECT_EQ(deleted.error(), platform::os_error_text(expected_code));
#endif
  EXPECT_TRUE(std::filesystem::exists(folder / "Profile.sav"));
  EXPECT_TRUE(std::filesystem::exists(folder / "Profile.ext.sav"));
}

}  // namespace
}  // namespace vellomar
