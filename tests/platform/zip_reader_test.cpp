#include "platform/zip_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/test_support.h"
#include "support/zip_fixtures.h"

namespace vellomar::platform {
namespace {

using vellomar::testing::read_text;
using vellomar::testing::zip_fixtures_dir;

ZipArchive open_fixture(const std::string& name) {
  Result<ZipArchiveFile> file = open_zip_file(zip_fixtures_dir() / name);
  if (!file) throw std::runtime_error(file.error());
  Result<ZipArchive> archive = read_zip_directory(std::move(*file));
  if (!archive) throw std::runtime_error(archive.error());
  return std::move(*archive);
}

// Reads the whole entry in pieces of `piece` bytes; the error text if a read fails.
Result<std::string> read_entry(ZipArchive& archive, uint64_t index, size_t piece) {
  Result<ZipEntryReader> entry = archive.open_entry(index);
  if (!entry) return fail(entry.error());
  std::string bytes;
  std::vector<char> buffer(piece);
  while (true) {
    Result<size_t> count = entry->read(buffer);
    if (!count) return fail(count.error() + " after " + std::to_string(bytes.size()) + " bytes");
    if (*count == 0) return bytes;
    EXPECT_LE(*count, piece);
    bytes.append(buffer.data(), *count);
  }
}

TEST(ZipReader, ListsEntriesInDirectoryOrderWithTheirStoredNames) {
  ZipArchive archive = open_fixture("reader.zip");
  ASSERT_EQ(archive.entry_count(), 6u);
  // Unsorted order kept; a legacy code-page byte (0x82) stays as it is instead of being
  // converted; a UTF-8 name comes as UTF-8; a NUL byte stays a NUL byte.
  std::vector<std::string> expected = {"zeta.txt",    "alpha/",       "alpha/mid.bin",
                                       "caf\x82.txt", "\xce\xbc.txt", std::string("nul\0.txt", 8)};
  for (uint64_t index = 0; index < expected.size(); ++index) {
    Result<std::string> name = archive.entry_name(index);
    ASSERT_TRUE(name) << name.error();
    EXPECT_EQ(*name, expected[index]);
  }
}

TEST(ZipReader, TakesTheNamesFromTheDirectoryTheLibraryRead) {
  // ok.txt and evil<NUL>.txt. The ZIP64 form has its directory's place in a ZIP64 end record.
  // The other has a second directory and end record in its comment, after the real end
  // record, naming "o<NUL>.txt" and "evil_.txt" under other checksums: other readers take
  // that one, the library the real one.
  for (const char* fixture : {"nul_name_zip64.zip", "nul_name_decoy.zip"}) {
    SCOPED_TRACE(fixture);
    ZipArchive archive = open_fixture(fixture);
    ASSERT_EQ(archive.entry_count(), 2u);
    EXPECT_EQ(archive.entry_name(0).value_or("?"), "ok.txt");
    EXPECT_EQ(archive.entry_name(1).value_or("?"), std::string("evil\0.txt", 9));
    EXPECT_EQ(read_entry(archive, 0, 4096).value_or("?"), "ok\n");
    EXPECT_EQ(read_entry(archive, 1, 4096).value_or("?"), "evil\n");
  }
}

TEST(ZipReader, StreamsStoredDeflatedAndDescriptorEntriesInTheCallersPieces) {
  ZipArchive reader = open_fixture("reader.zip");
  Result<std::string> mid = read_entry(reader, 2, 1000);
  ASSERT_TRUE(mid) << mid.error();
  EXPECT_EQ(*mid, read_text(zip_fixtures_dir() / "reader_mid.bin"));

  // The same files packed by the zip command into a file and into a pipe (data descriptors).
  for (const char* fixture : {"runtime_zip.zip", "runtime_streamed.zip"}) {
    SCOPED_TRACE(fixture);
    ZipArchive archive = open_fixture(fixture);
    ASSERT_EQ(archive.entry_count(), 16u);
    for (uint64_t index = 0; index < archive.entry_count(); ++index) {
      std::string name = archive.entry_name(index).value_or("?");
      Result<std::string> bytes = read_entry(archive, index, 65536);
      ASSERT_TRUE(bytes) << name << ": " << bytes.error();
      if (name.back() == '/') {
        EXPECT_EQ(*bytes, "") << name;
      } else {
        EXPECT_EQ(*bytes, read_text(zip_fixtures_dir() / "runtime_src" / name)) << name;
      }
    }
  }
}

TEST(ZipReader, ReportsABadChecksumOnlyAfterHandingOutEveryByte) {
  // Why callers must write to a temporary file: the bytes arrive before the verdict.
  ZipArchive archive = open_fixture("bad_crc_deflated.zip");
  Result<std::string> first = read_entry(archive, 0, 4096);
  ASSERT_TRUE(first) << first.error();
  Result<std::string> second = read_entry(archive, 1, 4096);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "Invalid checksum after 30720 bytes");
}

TEST(ZipReader, StopsAnEntryAsSoonAsItGivesMoreThanItsRecordDeclares) {
  // a.txt declares 1 KiB but holds 8 MiB, under the checksum of all 8 MiB: nothing past the
  // declared size may be handed out, or a staging file would take all of it.
  for (const char* fixture : {"lying_size_deflated.zip", "lying_size_stored.zip"}) {
    SCOPED_TRACE(fixture);
    ZipArchive archive = open_fixture(fixture);
    Result<ZipEntryReader> entry = archive.open_entry(1);
    ASSERT_TRUE(entry) << entry.error();
    std::vector<char> buffer(65536);
    size_t delivered = 0;
    Result<size_t> count = size_t{0};
    for (int reads = 0; reads < 1000; ++reads) {
      count = entry->read(buffer);
      if (!count || *count == 0) break;
      delivered += *count;
    }
    ASSERT_FALSE(count);
    EXPECT_EQ(count.error(), "invalid Zip archive: Zip archive inconsistent");
    EXPECT_LE(delivered, 1024u);
  }
}

TEST(ZipReader, ServesSeveralThreadsThroughOneDirectory) {
  // One archive, every thread reading every entry at once in its own order.
  ZipArchive archive = open_fixture("runtime_zip.zip");
  ASSERT_EQ(archive.entry_count(), 16u);
  std::vector<std::string> expected(16);
  for (uint64_t index = 0; index < 16; ++index) {
    std::string name = archive.entry_name(index).value_or("?");
    if (name.back() != '/') expected[index] = read_text(zip_fixtures_dir() / "runtime_src" / name);
  }
  constexpr int kThreads = 8;
  std::vector<std::vector<std::string>> seen(kThreads, std::vector<std::string>(16));
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 4; ++round) {
        for (uint64_t step = 0; step < 16; ++step) {
          uint64_t index = (step + static_cast<uint64_t>(t)) % 16;
          Result<std::string> bytes = read_entry(archive, index, 4096 + static_cast<size_t>(t));
          seen[t][index] = bytes ? *bytes : "error: " + bytes.error();
        }
      }
    });
  }
  for (std::thread& thread : threads)
    thread.join();
  for (int t = 0; t < kThreads; ++t) {
    for (uint64_t index = 0; index < 16; ++index) {
      EXPECT_TRUE(seen[t][index] == expected[index]) << "thread " << t << ", entry " << index;
    }
  }
}

TEST(ZipReader, SeparatesFileErrorsFromArchiveErrors) {
  vellomar::testing::TempDir dir;
  Result<ZipArchiveFile> missing = open_zip_file(dir / "absent.zip");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), testing::not_found_text());

  Result<ZipArchiveFile> text = open_zip_file(zip_fixtures_dir() / "not_a_zip.zip");
  ASSERT_TRUE(text) << text.error();
  Result<ZipArchive> archive = read_zip_directory(std::move(*text));
  ASSERT_FALSE(archive);
  EXPECT_EQ(archive.error(), "invalid Zip archive: Could not find EOCD");
}

}  // namespace
}  // namespace vellomar::platform
