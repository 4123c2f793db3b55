#include "updater/runtime_archive.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_status.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/target_platform.h"
#include "platform/utf8_path.h"
#include "support/child_process.h"
#include "support/durable_step_log.h"
#include "support/name_swap.h"
#include "support/test_support.h"
#include "support/zip_fixtures.h"
#if !defined(_WIN32)
#include <sched.h>
#include <sys/mount.h>

#include "support/resident_memory.h"
#endif
#if defined(_WIN32)
#include "support/held_files.h"
#endif

namespace vellomar {
namespace {

using vellomar::testing::read_text;
using vellomar::testing::TempDir;
using vellomar::testing::write_text;
using vellomar::testing::zip_fixtures_dir;

constexpr const char* kArchiveName = ".vellomar-runtime-update.zip";
constexpr const char* kFolder = "<folder>";
const std::string kExtracting = "Extracting runtime files...";

// Everything under `root`: relative path -> file contents, or kFolder for a folder.
std::map<std::string, std::string> tree_of(const std::filesystem::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& item : std::filesystem::recursive_directory_iterator(root)) {
    std::string relative = std::filesystem::relative(item.path(), root).generic_string();
    tree[relative] = item.is_directory() ? kFolder : read_text(item.path());
  }
  return tree;
}

struct Report {
  std::string text;
  float fraction;
};

struct RecordingSink : ProgressSink {
  std::vector<Report> reports;
  void report(std::string_view text, float fraction) override {
    reports.push_back({std::string(text), fraction});
  }
  std::vector<float> fractions() const {
    std::vector<float> values;
    for (const Report& report : reports)
      values.push_back(report.fraction);
    return values;
  }
};

// A game folder inside a temporary root, with the downloaded archive in it.
struct Installation {
  TempDir root;
  std::filesystem::path game = root / "game";
  std::filesystem::path archive = game / kArchiveName;
  RecordingSink sink;
  std::vector<Report>& reports = sink.reports;

  // The game folder alone; the archive comes from write_archive.
  Installation() { std::filesystem::create_directories(game); }

  explicit Installation(const std::string& fixture) {
    std::filesystem::create_directories(game);
    std::filesystem::copy_file(zip_fixtures_dir() / fixture, archive);
  }

  // An archive of the given entries (name, contents), for names that depend on where the
  // game folder is.
  void write_archive(const std::vector<std::pair<std::string, std::string>>& entries) {
    testing::write_zip(archive, entries);
  }

  Result<void> extract(std::optional<unsigned> workers = std::nullopt) {
    return extract_runtime_archive(archive, game, sink, workers);
  }

  // The fractions reported, each checked to carry the extraction text.
  std::vector<float> fractions() const {
    std::vector<float> values;
    for (const Report& report : reports) {
      EXPECT_EQ(report.text, kExtracting);
      values.push_back(report.fraction);
    }
    return values;
  }
};

std::string source_file(const std::string& name) {
  return read_text(zip_fixtures_dir() / "runtime_src" / name);
}

void expect_fractions(const std::vector<float>& actual, const std::vector<float>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_FLOAT_EQ(actual[i], expected[i]) << "report " << i;
  }
}

TEST(ExtractRuntimeArchive, InstallsTheRuntimeAndLeavesThePlayersFilesAlone) {
  // The zip command writing to a file, and to a pipe (data descriptors after each entry).
  for (const char* fixture : {"runtime_zip.zip", "runtime_streamed.zip"}) {
    SCOPED_TRACE(fixture);
    Installation install(fixture);
    write_text(install.game / "Mods" / "a.txt", "player's mod");
    write_text(install.game / "memcard" / "Profile.sav", "player's save");
    write_text(install.game / "config.ini", "player's settings");
    write_text(install.game / "launcher.json", "player's preferences");
    write_text(install.game / "notes.txt", "not in the archive");
    write_text(install.game / ".vellomar-runtime.json", "the record of the installed release");
    write_text(install.game / "Burnout_PC.exe", "previous release");
    // The staging name of data/pack.tar.gz is data/pack.tar.new.tmp: a leftover there is
    // overwritten and moved away; data/pack.new.tmp is somebody else's file.
    write_text(install.game / "data" / "pack.tar.new.tmp", "leftover of a killed update");
    write_text(install.game / "data" / "pack.new.tmp", "unrelated");

    Result<void> result = install.extract();
    ASSERT_TRUE(result) << result.error();

    std::map<std::string, std::string> expected = {
        {"game", kFolder},
        {"game/Burnout_PC.exe", source_file("Burnout_PC.exe")},
        {"game/bin", kFolder},
        {"game/bin/game.dll", source_file("bin/game.dll")},
        {"game/bin/config.ini", source_file("bin/config.ini")},
        {"game/data", kFolder},
        {"game/data/assets.bin", source_file("data/assets.bin")},
        {"game/data/pack.tar.gz", source_file("data/pack.tar.gz")},
        {"game/data/pack.new.tmp", "unrelated"},
        {"game/empty_dir", kFolder},
        {"game/Mods", kFolder},
        {"game/Mods/a.txt", "player's mod"},
        {"game/memcard", kFolder},
        {"game/memcard/Profile.sav", "player's save"},
        {"game/config.ini", "player's settings"},
        {"game/launcher.json", "player's preferences"},
        {"game/notes.txt", "not in the archive"},
        {"game/.vellomar-runtime.json", "the record of the installed release"},
        {"game/README", source_file("README")},
    };
    EXPECT_EQ(tree_of(install.root.path()), expected);

    // Entries 9 to 15 (Mods/, Mods/a.txt, memcard/, memcard/Profile.sav, CONFIG.INI,
    // launcher.json, .vellomar-runtime.json) are skipped without a report but keep their place
    // in the count.
    std::vector<float> expected_fractions = {0.78f};
    for (int position : {1, 2, 3, 4, 5, 6, 7, 8, 16}) {
      expected_fractions.push_back(static_cast<float>(position) / 16.0f * 0.2f + 0.78f);
    }
    expect_fractions(install.fractions(), expected_fractions);
  }
}

TEST(ExtractRuntimeArchive, SkippedEntriesCountTowardsTheFractionsOfLaterOnes) {
  // mods/a.dll and config.ini first, then x.txt and y.txt.
  Installation install("skip_order.zip");
  ASSERT_TRUE(install.extract());
  expect_fractions(install.fractions(), {0.78f, 0.93f, 0.98f});
  std::map<std::string, std::string> expected = {
      {"game", kFolder},
      {"game/x.txt", "content of x.txt"},
      {"game/y.txt", "content of y.txt"},
  };
  EXPECT_EQ(tree_of(install.root.path()), expected);
}

TEST(ExtractRuntimeArchive, AReadOnlyTargetIsReplacedAsWell) {
  Installation install("skip_order.zip");
  write_text(install.game / "x.txt", "previous release");
  std::filesystem::permissions(install.game / "x.txt", std::filesystem::perms::owner_read |
                                                           std::filesystem::perms::group_read |
                                                           std::filesystem::perms::others_read);
  Result<void> result = install.extract();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_text(install.game / "x.txt"), "content of x.txt");
  // The new file carries the old one's mark.
  EXPECT_TRUE(platform::is_read_only(install.game / "x.txt"));
  EXPECT_FALSE(std::filesystem::exists(install.game / "x.new.tmp"));
}

#if defined(_WIN32)
// Windows refuses to replace a read-only file, so the old file loses its mark for the move,
// after its replacement got it. A kill in between leaves the old file writable beside that
// read-only staging file; the next run must end with a read-only file all the same.
TEST(ExtractRuntimeArchive, AReadOnlyTargetLeftWritableByAKillEndsReadOnlyAfterTheNextRun) {
  Installation install("skip_order.zip");
  write_text(install.game / "x.txt", "previous release");
  write_text(install.game / "x.new.tmp", "content of x.txt");
  ASSERT_TRUE(platform::set_read_only(install.game / "x.new.tmp", true));
  Result<void> result = install.extract();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_text(install.game / "x.txt"), "content of x.txt");
  EXPECT_TRUE(platform::is_read_only(install.game / "x.txt"));
  EXPECT_FALSE(std::filesystem::exists(install.game / "x.new.tmp"));
}
#endif

#if !defined(_WIN32)  // symbolic links without privileges, permission bits
// A link to a file outside the folder at a game file's name or at its staging name (left there,
// or put back by another program right after the extraction freed the name): the link is
// replaced by the new file, and the file outside keeps its bytes and its mode, read-only or not.
TEST(ExtractRuntimeArchive, ALinkToAFileOutsideIsReplacedAndTheFileOutsideUntouched) {
  struct Case {
    const char* name;
    bool put_back;
  };
  const Case cases[] = {{"x.txt", false}, {"x.new.tmp", false}, {"x.new.tmp", true}};
  for (const Case& c : cases) {
    for (std::filesystem::perms mode :
         {std::filesystem::perms(0444), std::filesystem::perms(0755)}) {
      SCOPED_TRACE(std::string(c.name) + (c.put_back ? " put back, " : ", ") +
                   std::to_string(static_cast<int>(mode)));
      Installation install("skip_order.zip");
      const std::filesystem::path outside = install.root / "outside.txt";
      write_text(outside, "a file of someone else");
      std::filesystem::permissions(outside, mode);
      const std::filesystem::path link = install.game / c.name;
      std::filesystem::create_symlink(outside, link);
      testing::NameSwap swap(
          link,
          [&](const std::filesystem::path& beside) {
            std::filesystem::create_symlink(outside, beside);
          },
          c.put_back ? 1 : 0);

      Result<void> result = install.extract();
      ASSERT_TRUE(result) << result.error();
      EXPECT_EQ(swap.swaps(), c.put_back ? 1 : 0);
      EXPECT_FALSE(std::filesystem::is_symlink(install.game / "x.txt"));
      EXPECT_EQ(read_text(install.game / "x.txt"), "content of x.txt");
      EXPECT_FALSE(std::filesystem::exists(install.game / "x.new.tmp"));
      EXPECT_EQ(read_text(outside), "a file of someone else");
      EXPECT_EQ(std::filesystem::status(outside).permissions(), mode);
    }
  }
}

// A replaced game file's mode goes to the new file through the descriptor that writes it, not
// through a name: so it needs no /proc, and an executable stays executable and a read-only
// file read-only where /proc is not mounted.
TEST(ExtractRuntimeArchive, KeepsTheModesOfReplacedFilesWithoutProc) {
  Installation install("skip_order.zip");
  write_text(install.game / "x.txt", "old x");
  std::filesystem::permissions(install.game / "x.txt", std::filesystem::perms(0750));
  write_text(install.game / "y.txt", "old y");
  std::filesystem::permissions(install.game / "y.txt", std::filesystem::perms(0444));
  std::string outcome = testing::run_in_child([&] {
    // A mount namespace of the child's own, in which /proc is gone.
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::umount2("/proc", MNT_DETACH) != 0)
      return std::string("no namespace: ") + std::strerror(errno);
    Result<void> extracted = install.extract();
    return extracted ? std::string("extracted") : extracted.error();
  });
  if (outcome.rfind("no namespace: ", 0) == 0) GTEST_SKIP() << outcome;
  EXPECT_EQ(outcome, "extracted");
  EXPECT_EQ(read_text(install.game / "x.txt"), "content of x.txt");
  EXPECT_EQ(std::filesystem::status(install.game / "x.txt").permissions(),
            std::filesystem::perms(0750));
  EXPECT_EQ(read_text(install.game / "y.txt"), "content of y.txt");
  EXPECT_EQ(std::filesystem::status(install.game / "y.txt").permissions(),
            std::filesystem::perms(0444));
}

// A folder of the game folder may be a link onto another file system: the renames and new
// folders there reach the disk only when that file system is flushed too, once, at the end.
TEST(ExtractRuntimeArchive, FlushesEachFileSystemItChangedOnceAtTheEnd) {
  const std::filesystem::path elsewhere = "/dev/shm";
  TempDir probe;
  Result<uint64_t> here = platform::file_system_id(probe.path());
  Result<uint64_t> there = platform::file_system_id(elsewhere);
  if (!here || !there || *here == *there) GTEST_SKIP() << "no second file system at /dev/shm";
  struct Case {
    const char* fixture;
    const char* linked;  // onto a folder of the other file system
    const char* flushed;
  };
  const Case cases[] = {
      {"folder_after_files.zip", "d/sub", "d/sub"},  // a file renamed into it
      {"folder_in_folder.zip", "outer", "outer"},    // a folder made in it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    Installation install(c.fixture);
    const std::filesystem::path other =
        elsewhere / ("vellomar-test-" + install.root.path().filename().string());
    std::filesystem::create_directories(other);
    std::filesystem::create_directories((install.game / c.linked).parent_path());
    std::filesystem::create_directory_symlink(other, install.game / c.linked);

    testing::DurableStepLog log;
    Result<void> result = install.extract();
    std::vector<platform::DurableStepNote> notes = log.notes();
    std::filesystem::remove_all(other);
    ASSERT_TRUE(result) << result.error();

    std::vector<std::filesystem::path> flushed;
    for (size_t i = 0; i < notes.size(); ++i) {
      if (notes[i].step != platform::DurableStep::kFileSystemFlushed) continue;
      flushed.push_back(notes[i].path);
      EXPECT_GE(i + 2, notes.size()) << "a file system was flushed before the last change";
    }
    EXPECT_EQ(flushed,
              (std::vector<std::filesystem::path>{install.game, install.game / c.flushed}));
  }
}
#endif

#if defined(_WIN32)
// A running game may hold its read-only file open while letting others delete it. Deleting
// such a file only marks it: the replacing rename is then refused, and the file would vanish
// when the game closes it. Whatever the system allows, the file must be there afterwards.
TEST(ExtractRuntimeArchive, AReadOnlyFileTheGameHoldsOpenIsNeverLost) {
  Installation install("skip_order.zip");
  const std::filesystem::path target = install.game / "x.txt";
  write_text(target, "previous release");
  std::filesystem::permissions(target, std::filesystem::perms::owner_read);
  Result<void> result;
  {
    testing::FileHeldOpen game_has_it(target, testing::Sharing::kReadAndDelete);
    result = install.extract();
  }
  ASSERT_TRUE(std::filesystem::exists(target)) << (result ? "" : result.error());
  if (result) {
    EXPECT_EQ(read_text(target), "content of x.txt");
  } else {
    EXPECT_EQ(read_text(target), "previous release");
    EXPECT_TRUE(platform::is_read_only(target));
  }
  EXPECT_FALSE(std::filesystem::exists(install.game / "x.new.tmp"));
}
#endif

TEST(ExtractRuntimeArchive, AnEmptyArchiveOnlyReportsTheStartAndIsDeleted) {
  Installation install("empty.zip");
  write_text(install.game / "Burnout_PC.exe", "installed");
  ASSERT_TRUE(install.extract());
  expect_fractions(install.fractions(), {0.78f});
  std::map<std::string, std::string> expected = {
      {"game", kFolder},
      {"game/Burnout_PC.exe", "installed"},
  };
  EXPECT_EQ(tree_of(install.root.path()), expected);
}

TEST(ExtractRuntimeArchive, NamesThatWouldLeaveTheGameFolderAreSkipped) {
  // The game folder sits two levels down so that an escape would show in the listing.
  TempDir root;
  std::filesystem::path game = root / "outer" / "game";
  std::filesystem::create_directories(game);
  std::filesystem::copy_file(zip_fixtures_dir() / "hostile.zip", game / kArchiveName);
  RecordingSink sink;
  Result<void> result = extract_runtime_archive(game / kArchiveName, game, sink);
  ASSERT_TRUE(result) << result.error();

  // Every hostile name is skipped, "evil.dll<NUL>.txt" (which the archive library would show
  // as "evil.dll .txt") among them.
  std::map<std::string, std::string> expected = {
      {"outer", kFolder},
      {"outer/game", kFolder},
      {"outer/game/inner", kFolder},
      {"outer/game/inner/kept.txt", "payload of inner/./deep/../kept.txt"},
      {"outer/game/ok.txt", "payload of ok.txt"},
  };
  EXPECT_EQ(tree_of(root.path()), expected);
  EXPECT_FALSE(std::filesystem::exists("/x.dll"));
  expect_fractions(sink.fractions(), {0.78f, 13.0f / 14.0f * 0.2f + 0.78f, 0.98f});
}

// The game reads its files as Windows does, through Wine or Proton elsewhere: names Windows
// refuses or reads as a device are skipped by every build, whatever the system allows.
TEST(ExtractRuntimeArchive, NamesWindowsRefusesAreSkippedOnEverySystem) {
  TempDir root;
  std::filesystem::path game = root / "game";
  std::filesystem::create_directories(game);
  testing::write_zip(game / kArchiveName, {{"aux.txt", "device"},
                                           {"bin/CONOUT$", "console"},
                                           {"bin/a:b.dll", "stream"},
                                           {"what?.txt", "wildcard"},
                                           {"line\rbreak.txt", "control"},
                                           {"dot./x.txt", "trailing dot"},
                                           {"bin/kept.dll", "kept"}});
  RecordingSink sink;
  Result<void> result = extract_runtime_archive(game / kArchiveName, game, sink);
  ASSERT_TRUE(result) << result.error();
  std::map<std::string, std::string> expected = {
      {"game", kFolder},
      {"game/bin", kFolder},
      {"game/bin/kept.dll", "kept"},
  };
  EXPECT_EQ(tree_of(root.path()), expected);
}

// An entry name that is no text (an encoded lone surrogate, as a Windows name may hold) is
// written under exactly that name instead of ending the run.
TEST(ExtractRuntimeArchive, NamesThatAreNotTextAreWrittenUnderTheirExactNames) {
  Installation install("odd_names.zip");
  Result<void> result = install.extract();
  std::filesystem::path folder = install.game / platform::path_from_utf8("odd\xED\xA0\x80");
  if (!testing::lone_surrogate_names_work()) {
    // Wine cannot store such a name: the run ends with the system's refusal, not a throw,
    // naming the folder in its display form.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(),
              testing::not_found_text() + ": " + platform::path_display_text(folder));
    EXPECT_NE(result.error().find("odd\uFFFD"), std::string::npos) << result.error();
    EXPECT_TRUE(std::filesystem::exists(install.archive));
    return;
  }
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_text(folder / "inside.txt"), "first");
  EXPECT_EQ(read_text(install.game / platform::path_from_utf8("odd\xED\xA0\x80.txt")), "second");
  EXPECT_EQ(read_text(install.game / "plain.txt"), "third");
  EXPECT_FALSE(std::filesystem::exists(install.archive));
}

TEST(ExtractRuntimeArchive, AFailureKeepsTheArchiveAndTheTargetsPreviousContents) {
  // Each archive holds first.txt, then a faulty a.txt; a.txt of the previous release is in
  // the game folder and must survive every fault, the checksum ones found only at the end.
  struct Case {
    const char* fixture;
    const char* error;
    bool first_extracted;
  };
  const Case cases[] = {
      {"bad_crc_stored.zip", "Invalid checksum", true},
      {"bad_crc_deflated.zip", "Invalid checksum", true},
      // a.txt is stored, and its sizes are 0 but its checksum is that of 1,000 bytes.
      {"zeroed_sizes_stored.zip", "Invalid checksum", true},
      {"corrupt_deflate.zip", "corrupt deflate stream", true},
      {"incomplete_deflate.zip", "incomplete deflate stream", true},
      {"encrypted.zip", "unsupported Zip archive: Password required to decrypt file", true},
      {"bzip2.zip", "unsupported Zip archive: Compression method not supported", true},
      // a.txt declares 1 KiB and holds 8 MiB.
      {"lying_size_deflated.zip", "invalid Zip archive: Zip archive inconsistent", true},
      {"lying_size_stored.zip", "invalid Zip archive: Zip archive inconsistent", true},
      {"truncated.zip", "Invalid zip: invalid Zip archive: Could not find EOCD", false},
      {"not_a_zip.zip", "Invalid zip: invalid Zip archive: Could not find EOCD", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    Installation install(c.fixture);
    write_text(install.game / "a.txt", "previous release");
    Result<void> result = install.extract();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), c.error);

    std::map<std::string, std::string> expected = {
        {"game", kFolder},
        {"game/a.txt", "previous release"},
        {std::string("game/") + kArchiveName, read_text(zip_fixtures_dir() / c.fixture)},
    };
    if (c.first_extracted) expected["game/first.txt"] = "extracted before the failure\n";
    EXPECT_EQ(tree_of(install.root.path()), expected);
    // No report after the failure.
    EXPECT_EQ(install.reports.size(), c.first_extracted ? 2u : 1u);
  }
}

TEST(ExtractRuntimeArchive, RecordsSharingCompressedDataAreRefusedBeforeAnythingIsWritten) {
  // first.txt, then 200 records over the same 256 KiB of zeros: 12 KB that would unpack to
  // 50 MiB. The records' compressed sizes add up to more than the file.
  Installation install("shared_data.zip");
  write_text(install.game / "first.txt", "previous release");
  Result<void> result = install.extract();
  ASSERT_FALSE(result);
  std::string total = read_text(zip_fixtures_dir() / "shared_data.total");
  std::string size = std::to_string(std::filesystem::file_size(install.archive));
  EXPECT_EQ(result.error(), "Invalid zip: its entries' compressed data adds up to " + total +
                                " bytes, more than the archive's own " + size +
                                " bytes (entries share data)");
  std::map<std::string, std::string> expected = {
      {"game", kFolder},
      {"game/first.txt", "previous release"},
      {std::string("game/") + kArchiveName, read_text(zip_fixtures_dir() / "shared_data.zip")},
  };
  EXPECT_EQ(tree_of(install.root.path()), expected);
  EXPECT_EQ(install.reports.size(), 1u);
}

TEST(ExtractRuntimeArchive, AnEntryNamedLikeTheArchiveCannotSwapItUnderTheExtraction) {
  // The first entry is named like the downloaded archive and holds another archive with the
  // same names at the same places. Written, it would be read in place of the original by every
  // worker that opened the archive after it landed. The second entry is named like the partial
  // download. The later entries are large enough to go to the workers.
  for (unsigned workers : {1u, 8u}) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::to_string(workers) + " workers, round " + std::to_string(round));
      Installation install("self_replacing.zip");
      Result<void> result = install.extract(workers);
      ASSERT_TRUE(result) << result.error();
      std::map<std::string, std::string> expected = {{"game", kFolder}, {"game/files", kFolder}};
      for (int i = 0; i < 60; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "files/file_%02d.txt", i);
        std::string line = std::string("original copy of ") + name + "\n";
        std::string contents;
        for (int repeat = 0; repeat < 2000; ++repeat)
          contents += line;
        expected[std::string("game/") + name] = contents;
      }
      std::map<std::string, std::string> tree = tree_of(install.root.path());
      EXPECT_EQ(tree.size(), expected.size());
      for (const auto& [name, contents] : expected) {
        EXPECT_TRUE(tree[name] == contents) << name << " holds " << tree[name].substr(0, 40);
      }
    }
  }
}

// Besides its name, a file on Windows answers to a short alias that the system makes up
// (LAUNCH~1.JSO for launcher.json on NTFS, a hashed one under Wine). An entry named by the
// alias of a file the update leaves alone is skipped like one named by the file's own name.
TEST(ExtractRuntimeArchive, AnEntryNamedByTheShortAliasOfAFileItMustNotTouchIsSkipped) {
  for (const char* protected_file :
       {"launcher.json", "launcher.json.bad", ".vellomar-runtime-update.download.tmp",
        ".vellomar-runtime.json", ".vellomar-runtime-update.lock"}) {
    SCOPED_TRACE(protected_file);
    TempDir root;
    const std::filesystem::path game = root / "game";
    write_text(game / protected_file, "the file the update leaves alone");
    std::optional<std::string> alias = testing::short_name_of(game / protected_file);
    if (!alias) GTEST_SKIP() << "no short names on this system";
    testing::write_zip(game / kArchiveName, {{*alias, "from the archive"}, {"x.txt", "new"}});

    RecordingSink sink;
    Result<void> result = extract_runtime_archive(game / kArchiveName, game, sink);
    ASSERT_TRUE(result) << result.error();
    std::map<std::string, std::string> expected = {
        {"game", kFolder},
        {std::string("game/") + protected_file, "the file the update leaves alone"},
        {"game/x.txt", "new"}};
    EXPECT_EQ(tree_of(root.path()), expected) << "entry " << *alias;
  }
}

TEST(ExtractRuntimeArchive, AMissingArchiveGivesTheSystemsText) {
  TempDir root;
  RecordingSink sink;
  Result<void> result = extract_runtime_archive(root / kArchiveName, root.path(), sink);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            testing::not_found_text() + ": " + platform::path_display_text(root / kArchiveName));
  expect_fractions(sink.fractions(), {0.78f});
}

TEST(ExtractRuntimeArchive, AFolderInTheWayOfAFileEndsTheRun) {
  Installation install("runtime_zip.zip");  // Burnout_PC.exe is its first entry
  write_text(install.game / "Burnout_PC.exe" / "inside.txt", "kept");
  Result<void> result = install.extract();
  ASSERT_FALSE(result);
  // The rename names the name it was writing.
  EXPECT_EQ(result.error(), testing::is_a_directory_text() + ": " +
                                platform::path_display_text(install.game / "Burnout_PC.exe"));
  EXPECT_EQ(read_text(install.game / "Burnout_PC.exe" / "inside.txt"), "kept");
  EXPECT_TRUE(std::filesystem::exists(install.archive));
  EXPECT_FALSE(std::filesystem::exists(install.game / "bin"));
  EXPECT_EQ(install.reports.size(), 1u);
  // The file went to its staging name first; that must not stay behind.
  EXPECT_FALSE(std::filesystem::exists(install.game / "Burnout_PC.new.tmp"));
}

// Sets the process's file-creation mask for the length of a test.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(::umask(mask)) {}
  ~ScopedUmask() { ::umask(previous_); }

 private:
  mode_t previous_;
};

std::filesystem::perms permissions_of(const std::filesystem::path& path) {
  return std::filesystem::status(path).permissions();
}

TEST(ExtractRuntimeArchive, AReplacedFileKeepsItsPermissionsAndANewOneTakesTheArchives) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows files carry no Unix permission bits";
#endif
  ScopedUmask mask(027);
  Installation install("permissions.zip");
  write_text(install.game / "Burnout_PC.exe", "previous release");
  std::filesystem::permissions(install.game / "Burnout_PC.exe", std::filesystem::perms(0755));
  write_text(install.game / "private.txt", "previous release");
  std::filesystem::permissions(install.game / "private.txt", std::filesystem::perms(0664));

  Result<void> result = install.extract();
  ASSERT_TRUE(result) << result.error();

  struct Case {
    const char* name;
    unsigned expected;
  };
  const Case cases[] = {
      {"Burnout_PC.exe", 0755},  // the archive says 0644: the executable stays executable
      {"private.txt", 0664},     // the archive says 0600: the existing file's bits win
      {"tool.sh", 0750},         // 0755 as made on Unix, less the mask
      {"suid.bin", 0750},        // never set-user-ID, set-group-ID or sticky
      {"dos.txt", 0640},         // no Unix mode recorded: the usual default
      {"unset.txt", 0640},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read_text(install.game / c.name), std::string("content of ") + c.name);
    EXPECT_EQ(permissions_of(install.game / c.name), std::filesystem::perms(c.expected));
  }
}

// The entries are decoded on several threads at once; what lands in the game folder, and in
// which order, must be what one entry after the other gives.

TEST(ExtractRuntimeArchive, AFaultyEntryAmongManyLeavesEverythingBeforeItAndNothingAfterIt) {
  // 20 good entries in early/, a large faulty early/faulty.txt, then 40 good entries in
  // late/deep0 to late/deep2. late/deep1 holds a file of the previous release already.
  struct Case {
    const char* fixture;
    const char* error;
  };
  const Case cases[] = {
      {"middle_bad_crc_deflated.zip", "Invalid checksum"},
      {"middle_bad_crc_stored.zip", "Invalid checksum"},
      {"middle_corrupt_deflate.zip", "corrupt deflate stream"},
      {"middle_incomplete_deflate.zip", "incomplete deflate stream"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    // Repeated because which later entries are already decoded when the fault shows varies.
    for (int round = 0; round < 3; ++round) {
      Installation install(c.fixture);
      write_text(install.game / "early" / "faulty.txt", "previous release");
      write_text(install.game / "late" / "deep1" / "file_22.txt", "previous release");
      Result<void> result = install.extract();
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), c.error);

      std::map<std::string, std::string> expected = {
          {"game", kFolder},
          {std::string("game/") + kArchiveName, read_text(zip_fixtures_dir() / c.fixture)},
          {"game/early", kFolder},
          {"game/early/faulty.txt", "previous release"},
          {"game/late", kFolder},
          {"game/late/deep1", kFolder},
          {"game/late/deep1/file_22.txt", "previous release"},
      };
      std::map<std::string, std::string> before = tree_of(zip_fixtures_dir() / "parallel_src");
      for (const auto& [name, contents] : before) {
        if (name.starts_with("early/file_")) expected["game/" + name] = contents;
      }
      ASSERT_EQ(expected.size(), 27u);
      EXPECT_EQ(tree_of(install.root.path()), expected);
      // One report per entry before the faulty one, none after.
      std::vector<float> fractions = {0.78f};
      for (int position = 1; position <= 20; ++position)
        fractions.push_back(static_cast<float>(position) / 61.0f * 0.2f + 0.78f);
      expect_fractions(install.fractions(), fractions);
    }
  }
}

TEST(ExtractRuntimeArchive, EntriesSharingATargetOrAStagingNameLandInArchiveOrder) {
#if defined(_WIN32)
  GTEST_SKIP() << "its names differ only in letter case, which Windows file names ignore";
#endif
  // a.txt, pack.dat and pack.bin (both staged as pack.new.tmp), A.TXT, a.txt again.
  Installation install("same_names.zip");
  Result<void> result = install.extract();
  ASSERT_TRUE(result) << result.error();
  std::map<std::string, std::string> tree = tree_of(install.root.path());
  EXPECT_EQ(tree["game/a.txt"], "second copy of a.txt\n");
  EXPECT_EQ(tree["game/A.TXT"], "upper-case name\n");
  EXPECT_EQ(tree["game/pack.dat"].size(), 200u * 1024);
  EXPECT_EQ(tree["game/pack.bin"].size(), 200u * 1024);
  EXPECT_EQ(tree.count("game/pack.new.tmp"), 0u);
  EXPECT_EQ(tree.size(), 5u);  // the folder and the four files
  expect_fractions(install.fractions(), {0.78f, 0.82f, 0.86f, 0.9f, 0.94f, 0.98f});
}

TEST(ExtractRuntimeArchive, AFoldersEntryAfterTheFilesInsideItKeepsThem) {
  // d/f1.txt, d/sub/f2.txt, d/, d/sub/, e/.
  Installation install("folder_after_files.zip");
  Result<void> result = install.extract();
  ASSERT_TRUE(result) << result.error();
  std::map<std::string, std::string> expected = {
      {"game", kFolder},       {"game/d", kFolder},           {"game/d/f1.txt", "f1\n"},
      {"game/d/sub", kFolder}, {"game/d/sub/f2.txt", "f2\n"}, {"game/e", kFolder},
  };
  EXPECT_EQ(tree_of(install.root.path()), expected);
  expect_fractions(install.fractions(), {0.78f, 0.82f, 0.86f, 0.9f, 0.94f, 0.98f});
}

TEST(ExtractRuntimeArchive, AFileInsideAnEarlierFileFailsWithoutAStrayFolder) {
  // x, then x/y, then z.txt and w/v.txt: x/y fails as it would one entry at a time, once x
  // is in place, and nothing of the entries after it appears.
  Installation install("file_then_inside.zip");
  Result<void> result = install.extract();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), testing::not_a_directory_text() + ": " +
                                platform::path_display_text(install.game / "x"));
  std::map<std::string, std::string> tree = tree_of(install.root.path());
  std::map<std::string, std::string> expected = {
      {"game", kFolder},
      {std::string("game/") + kArchiveName, read_text(install.archive)},
      {"game/x", tree["game/x"]},
  };
  EXPECT_EQ(tree, expected);
  EXPECT_EQ(tree["game/x"].size(), 300u * 1024);
  expect_fractions(install.fractions(), {0.78f, 0.83f});
}

TEST(ExtractRuntimeArchive, AFileNamedLikeAnotherEntrysStagingFileIsKeptInEitherOrder) {
  // bin/game.new.tmp and bin/game.1.new.tmp (the staging name of bin/game.dll and the next
  // one), before bin/game.dll and after it.
  for (const char* fixture : {"staging_names_first.zip", "staging_names_last.zip"}) {
    for (unsigned workers : {1u, 8u}) {
      SCOPED_TRACE(std::string(fixture) + ", " + std::to_string(workers) + " workers");
      Installation install(fixture);
      Result<void> result = install.extract(workers);
      ASSERT_TRUE(result) << result.error();
      std::map<std::string, std::string> tree = tree_of(install.root.path());
      EXPECT_EQ(tree["game/bin/game.new.tmp"], "a file of the archive named game.new.tmp\n");
      EXPECT_EQ(tree["game/bin/game.1.new.tmp"], "a file of the archive named game.1.new.tmp\n");
      EXPECT_EQ(tree["game/bin/game.dll"].size(), 200u * 1024);
      EXPECT_EQ(tree.size(), 5u);  // the two folders and the three files, no staging file
      expect_fractions(install.fractions(), {0.78f, 0.78f + 0.2f / 3, 0.78f + 0.4f / 3, 0.98f});
    }
  }
}

TEST(ExtractRuntimeArchive, NamesOneFileOnWindowsBeyondAsciiLandInArchiveOrder) {
  // bin/Ä.dll then bin/ä.dll, Ü/f.dll then ü/f.dll, É.txt then é.txt, Σ.dat then σ.dat, the
  // first of each pair 1 MiB: Windows' names fold these letters, so each pair is one file
  // there, holding the second's bytes; elsewhere each name is a file of its own.
  const std::pair<const char*, const char*> pairs[] = {{"bin/\xC3\x84.dll", "bin/\xC3\xA4.dll"},
                                                       {"\xC3\x9C/f.dll", "\xC3\xBC/f.dll"},
                                                       {"\xC3\x89.txt", "\xC3\xA9.txt"},
                                                       {"\xCE\xA3.dat", "\xCF\x83.dat"}};
  const bool one_file = platform::kTargetPlatform == platform::TargetPlatform::Windows;
  for (unsigned workers : {1u, 8u}) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::to_string(workers) + " workers, round " + std::to_string(round));
      Installation install("case_beyond_ascii.zip");
      Result<void> result = install.extract(workers);
      ASSERT_TRUE(result) << result.error();
      for (const auto& [first, second] : pairs) {
        const std::string last = std::string("last: ") + second + "\n";
        EXPECT_EQ(read_text(install.game / platform::path_from_utf8(second)), last);
        const std::string first_bytes = read_text(install.game / platform::path_from_utf8(first));
        if (one_file) {
          EXPECT_EQ(first_bytes, last) << first;
        } else {
          EXPECT_EQ(first_bytes.size(), 1024u * 1024) << first;
        }
      }
      // Nothing else: no staging file left behind.
      size_t items = 0;
      for (auto it = std::filesystem::recursive_directory_iterator(install.game);
           it != std::filesystem::recursive_directory_iterator(); ++it)
        ++items;
      EXPECT_EQ(items, one_file ? 6u : 11u);
    }
  }
}

TEST(ExtractRuntimeArchive, EntriesNamedLikeTheRecordsTemporaryFilesAreSkipped) {
  // The record's temporary names: "..vellomar-runtime.json.<16 hex digits>" on POSIX systems,
  // ".vellomar-runtime.json.<16 hex digits>.tmp" on Windows; two of each form, in other letter
  // cases too, then the POSIX form inside bin/, one with 15 digits and kept.txt.
  Installation install("record_temporaries.zip");
  Result<void> result = install.extract();
  ASSERT_TRUE(result) << result.error();

  const std::vector<std::string> posix_forms = {"..vellomar-runtime.json.0123456789abcdef",
                                                "..VELLOMAR-Runtime.JSON.FEDCBA9876543210"};
  const std::vector<std::string> windows_forms = {".vellomar-runtime.json.0123456789abcdef.tmp",
                                                  ".Vellomar-Runtime.Json.FEDCBA9876543210.TMP"};
#if defined(_WIN32)
  const std::vector<std::string>& others = posix_forms;
  const std::vector<int> extracted = {1, 2, 5, 6, 7};
#else
  const std::vector<std::string>& others = windows_forms;
  const std::vector<int> extracted = {3, 4, 5, 6, 7};
#endif
  std::map<std::string, std::string> expected = {{"game", kFolder}, {"game/bin", kFolder}};
  for (std::string name :
       {others[0], others[1], std::string("bin/..vellomar-runtime.json.0123456789abcdef"),
        std::string("..vellomar-runtime.json.0123456789abcde"), std::string("kept.txt")}) {
    expected["game/" + name] = "content of " + name;
  }
  EXPECT_EQ(tree_of(install.root.path()), expected);
  std::vector<float> fractions = {0.78f};
  for (int position : extracted)
    fractions.push_back(static_cast<float>(position) / 7.0f * 0.2f + 0.78f);
  expect_fractions(install.fractions(), fractions);
}

// Removes a folder a thousand levels deep or more: the walk of the test's own clean-up would
// hold a folder open per level, and the removal of each level by its whole path would cost
// the depth squared. rm steps down from folder to folder.
void remove_deep_folder(const std::filesystem::path& folder) {
  testing::ProgramRun run = testing::run_program("/bin/rm", {"-rf", folder.string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
}

std::string deep_name(int levels, const std::string& file) {
  std::string name;
  for (int level = 0; level < levels; ++level)
    name += "d/";
  return name + file;
}

TEST(ExtractRuntimeArchive, AnyNumberOfNewFoldersFitsAsLongAsThePathDoes) {
#if defined(_WIN32)
  GTEST_SKIP() << "a Windows path stops at 260 characters";
#endif
  // One file 1,500 new folders deep: 3,005 characters under the game folder.
  Installation install("very_deep.zip");
  const std::filesystem::path file = install.game / deep_name(1500, "f.txt");
  ASSERT_LT(file.native().size() + 16, 4096u) << "the temporary folder's path is too long";
  Result<void> result = install.extract();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_text(file), "1,500 folders deep\n");
  EXPECT_FALSE(std::filesystem::exists(install.archive));
  remove_deep_folder(install.game / "d");
}

TEST(ExtractRuntimeArchive, APathLongerThanTheSystemTakesFailsNamingItsEntry) {
  // first.txt, then a file 2,100 folders deep (4,205 characters), then after.txt.
  Installation install("too_long.zip");
  Result<void> result = install.extract();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "The path of the archive's entry \"" + deep_name(2100, "f.txt") +
                                "\" in the game folder is longer than the system allows");
  // Nothing was made for it, and nothing after it.
  std::map<std::string, std::string> expected = {
      {"game", kFolder},
      {"game/first.txt", "extracted before the failure\n"},
      {std::string("game/") + kArchiveName, read_text(install.archive)},
  };
  EXPECT_EQ(tree_of(install.root.path()), expected);
  EXPECT_EQ(install.reports.size(), 2u);
}

TEST(ExtractRuntimeArchive, AStagingNameTooLongForTheSystemIsShortenedToAFreeOne) {
#if defined(_WIN32)
  GTEST_SKIP() << "a Windows path stops at 260 characters, before a name of 248";
#endif
  // Names whose "new.tmp" form passes the 255 bytes a name may have: 248 bytes without an
  // extension, 255 with ".dll", 124 two-byte letters. Their staging names keep the longest
  // start that fits with a number of one digit (the archive holds four entries), 245 bytes,
  // cut before a letter that would not fit whole; the first one's, with the number 1, is the
  // name of another entry, which comes first.
  const std::string bare(248, 'b');
  std::string accented;
  for (int i = 0; i < 124; ++i)
    accented += "\xC3\xA9";
  const std::vector<std::string> names = {bare.substr(0, 245) + ".1.new.tmp", bare,
                                          std::string(251, 'd') + ".dll", accented};
  Installation install;
  std::vector<std::pair<std::string, std::string>> entries;
  std::map<std::string, std::string> expected = {{"game", kFolder}};
  for (size_t i = 0; i < names.size(); ++i) {
    entries.emplace_back(names[i], "entry " + std::to_string(i));
    expected["game/" + names[i]] = "entry " + std::to_string(i);
  }
  install.write_archive(entries);
  for (unsigned workers : {1u, 8u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    Result<void> result = install.extract(workers);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(tree_of(install.root.path()), expected);
    install.write_archive(entries);
  }
}

TEST(ExtractRuntimeArchive, AStagingPathPastTheLimitIsShortenedWhereItsTargetFits) {
  // A file whose path in the game folder is as long as the system takes, ending in ".d": its
  // staging path, "new.tmp" in place of "d", would pass the limit by six.
  Installation install;
  const size_t room = platform::longest_path() - install.game.native().size() - 1;
  std::string name;
  while (room - name.size() > 200)
    name += std::string(99, 'f') + "/";
  name += std::string(room - name.size() - 2, 'n') + ".d";
  ASSERT_EQ((install.game / platform::path_from_utf8(name)).native().size(),
            platform::longest_path());
  install.write_archive({{name, "at the limit"}, {"after.txt", "after"}});
  Result<void> result = install.extract();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(read_text(install.game / platform::path_from_utf8(name)), "at the limit");
  EXPECT_EQ(read_text(install.game / "after.txt"), "after");
  // Nothing beside the file in its folder: its staging file went.
  const std::filesystem::path folder =
      (install.game / platform::path_from_utf8(name)).parent_path();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_FALSE(std::filesystem::exists(install.archive));
}

TEST(ExtractRuntimeArchive, ANameLongerThanTheSystemTakesFailsNamingItsEntry) {
  // first.txt, then a file in a folder whose name has 256 bytes, then after.txt.
  Installation install;
  const std::string entry = std::string(256, 'n') + "/f.txt";
  install.write_archive({{"first.txt", "extracted before the failure\n"},
                         {entry, "too long"},
                         {"after.txt", "after"}});
  Result<void> result = install.extract();
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "A name in the path of the archive's entry \"" + entry +
                                "\" is longer than the system allows");
  std::map<std::string, std::string> expected = {
      {"game", kFolder},
      {"game/first.txt", "extracted before the failure\n"},
      {std::string("game/") + kArchiveName, read_text(install.archive)},
  };
  EXPECT_EQ(tree_of(install.root.path()), expected);
}

#if !defined(_WIN32)
TEST(ExtractRuntimeArchive, FoldersNamedLikeStagingFilesCostNoMoreThanTheirNames) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const bool measured = false;  // the sanitizers hold freed memory back on purpose
#else
  const bool measured = true;
#endif
  // One entry of 65,525 bytes whose 6,552 folders are all named a.new.tmp, between two
  // files. Each of those folders is a name a staging file must avoid; held as a path of its
  // own each, they took 226 MiB.
  std::string name;
  for (int level = 0; level < 6552; ++level)
    name += "a.new.tmp/";
  name += "f.txt";
  for (unsigned workers : {1u, 16u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    Installation install("staging_folders_too_long.zip");
    ASSERT_TRUE(testing::reset_peak_resident_memory());
    const uint64_t before = testing::resident_bytes();
    Result<void> result = install.extract(workers);
    const uint64_t growth = testing::peak_resident_bytes() - before;
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "The path of the archive's entry \"" + name +
                                  "\" in the game folder is longer than the system allows");
    if (measured) {
      EXPECT_LT(growth, 32u << 20) << growth / 1024 << " KiB";
    }
    EXPECT_EQ(read_text(install.game / "first.txt"), "extracted before the failure\n");
    EXPECT_FALSE(std::filesystem::exists(install.game / "after.txt"));
  }
}

TEST(ExtractRuntimeArchive, WhatItHoldsFollowsTheNamesNotTheirDepthNorTheWorkers) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  const bool measured = false;  // the sanitizers hold freed memory back on purpose
#else
  const bool measured = true;
#endif
  // 32 files 900 new folders deep each (1,800 characters a name, 58 KB of names in all).
  // Holding every level of an entry's path as a path of its own, for each entry planned ahead
  // (eight with one worker, all 32 with sixteen), took over 200 MiB with one worker.
  for (unsigned workers : {1u, 16u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    Installation install("deep_folders.zip");
    ASSERT_TRUE(testing::reset_peak_resident_memory());
    const uint64_t before = testing::resident_bytes();
    Result<void> result = install.extract(workers);
    const uint64_t growth = testing::peak_resident_bytes() - before;
    ASSERT_TRUE(result) << result.error();
    if (measured) {
      EXPECT_LT(growth, 32u << 20) << growth / 1024 << " KiB";
    }
    for (int i = 0; i < 32; ++i) {
      const std::filesystem::path top = install.game / ("t" + std::to_string(i));
      EXPECT_EQ(read_text(top / deep_name(899, "f.bin")), "file " + std::to_string(i) + "\n");
      remove_deep_folder(top);
    }
  }
}
#endif

}  // namespace
}  // namespace vellomar
