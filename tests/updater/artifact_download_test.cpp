// Downloads from local servers into test folders: what reaches the disk, and when.

#include "updater/artifact_download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <stdexcept>
#include <thread>

#include "platform/files.h"
#include "support/child_process.h"
#include "support/test_server.h"
#include "support/test_support.h"

namespace vellomar {
namespace {

using namespace std::chrono_literals;
using testing::read_text;
using testing::ServedRoutes;
using testing::sha256sum;
using testing::TempDir;
using testing::TestServer;
using testing::upper;
using testing::write_text;

// What the download gave, with the file it hands back closed: the tests look at the folder.
Result<void> closed(Result<platform::OutputFile> downloaded) {
  // A failed download passes its error on; a successful one is closed here, and the result of
  // closing becomes the result, so an error on close also fails the test.
  if (!downloaded) return fail(downloaded.error());
  return downloaded->close();
}

// Used with the empty route, where it must be accepted, and against the full body, where it must
// be refused.
const char* const kEmptyDigest = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// The fixed seed gives the same bytes on every run; masking keeps the low byte, so any byte value,
// zero included, can appear.
std::string random_bytes(size_t count) {
  std::mt19937 generator(20250601);
  std::string bytes(count, '\0');
  for (char& byte : bytes)
    byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

// Records every progress call and the thread it arrived on, so a test can check the chunk sizes
// and that no call came from another thread.
struct Chunks {
  std::vector<std::pair<uint64_t, uint64_t>> calls;  // received, total
  std::vector<std::thread::id> threads;
  // The callback holds this, so the Chunks must outlive any download that uses it.
  DownloadChunkCallback callback() {
    return [this](uint64_t received, uint64_t total) {
      calls.emplace_back(received, total);
      threads.push_back(std::this_thread::get_id());
    };
  }
  // Every chunk but the last was 64 KiB, the last at most that, all reported on this thread.
  void expect_full_chunks(uint64_t size, uint64_t total) const {
    ASSERT_FALSE(calls.empty());
    uint64_t before = 0;
    // before is the count reported by the previous call, so received minus before is the size of
    // each chunk.
    for (size_t i = 0; i < calls.size(); ++i) {
      const auto& [received, announced] = calls[i];
      EXPECT_GT(received, before);
      if (i + 1 < calls.size())
        EXPECT_EQ(received - before, 65536u) << "chunk " << i;
      else
        EXPECT_LE(received - before, 65536u);
      EXPECT_EQ(announced, total);
      before = received;
    }
    // The last report must equal the whole size, so no bytes go unreported.
    EXPECT_EQ(before, size);
    // The count of calls on this thread equals the number of calls only when every call came on
    // the calling thread.
    EXPECT_EQ(std::count(threads.begin(), threads.end(), std::this_thread::get_id()),
              static_cast<long>(threads.size()));
  }
};

class DownloadArtifact : public ::testing::Test {
 protected:
  // 1,234,567 bytes make 18 full chunks of 65,536 and a last one of 54,919, so the last-chunk rule
  // is exercised.
  void SetUp() override {
    body_ = random_bytes(1'234'567);
    write_text(files_ / "body.bin", body_);
    // The digest is taken from the same file the server sends, so a correct download must match
    // it.
    digest_ = sha256sum(files_ / "body.bin");
  }

  TempDir files_;
  std::string body_;
  std::string digest_;
};

TEST_F(DownloadArtifact, StreamsVerifiesAndRenamesOntoTheDestination) {
  // One body under four framings: a Content-Length, chunks of 10,000 bytes, a body ended by
  // closing the connection, and a 307 redirect to the sized route.
  TestServer server(
      ServedRoutes{{.path = "/sized", .body_file = files_ / "body.bin"},
                   {.path = "/chunked",
                    .body_file = files_ / "body.bin",
                    .framing = "chunked",
                    .chunk_size = 10'000},
                   {.path = "/until-close", .body_file = files_ / "body.bin", .framing = "close"},
                   {.path = "/moved", .status = 307, .location = "/sized"}});
  struct Case {
    std::string path;
    std::string expected;
    uint64_t total;
  };
  // Only the sized route and its redirect announce a total; the chunked and closed bodies report
  // 0. The upper-case digest is accepted, and with an empty expected digest the download still
  // succeeds.
  const Case cases[] = {
      {"/sized", digest_, body_.size()}, {"/sized", upper(digest_), body_.size()},
      {"/moved", digest_, body_.size()}, {"/chunked", digest_, 0},
      {"/until-close", "", 0},
  };
  for (const Case& c : cases) {
    TempDir game;
    // Neither folder exists yet, so the download must create them.
    std::filesystem::path dest = game / "new" / "folder" / ".vellomar-runtime-update.zip";
    Chunks chunks;
    Result<void> downloaded =
        closed(download_artifact(server.url(c.path), dest, c.expected, chunks.callback()));
    ASSERT_TRUE(downloaded) << c.path << ": " << downloaded.error();
    EXPECT_EQ(sha256sum(dest), digest_) << c.path;
    // The temporary file beside the destination, .zip replaced by .download.tmp, must be gone
    // after the rename.
    EXPECT_FALSE(
        std::filesystem::exists(game / "new" / "folder" / ".vellomar-runtime-update.download.tmp"));
    chunks.expect_full_chunks(body_.size(), c.total);
  }
}

// Pieces far smaller than 64 KiB must be gathered into full chunks, whatever the framing.
TEST_F(DownloadArtifact, FillsEachChunkTo64KiBAndReportsItOnceItIsInTheFile) {
  // Pieces far smaller than a chunk, as chunks of their own, as small writes, and without a
  // length.
  TestServer server(ServedRoutes{
      {.path = "/chunked",
       .body_file = files_ / "body.bin",
       .framing = "chunked",
       .chunk_size = 1000},
      {.path = "/trickle", .body_file = files_ / "body.bin", .chunk_size = 4000, .delay = 0.0005},
      {.path = "/until-close",
       .body_file = files_ / "body.bin",
       .framing = "close",
       .chunk_size = 3000}});
  // Only /trickle sends a length, so only it announces the body size as its total.
  for (const auto& [path, total] : {std::pair<std::string, uint64_t>{"/chunked", 0},
                                    {"/trickle", body_.size()},
                                    {"/until-close", 0}}) {
    SCOPED_TRACE(path);
    TempDir game;
    Chunks chunks;
    std::vector<uint64_t> in_file;
    auto record = chunks.callback();
    auto callback = [&](uint64_t received, uint64_t announced) {
      record(received, announced);
      // The file size is read inside the callback, so it shows whether the chunk was already in
      // the temporary file when it was reported.
      in_file.push_back(std::filesystem::file_size(game / "runtime.download.tmp"));
    };
    ASSERT_TRUE(
        closed(download_artifact(server.url(path), game / "runtime.zip", digest_, callback)));
    EXPECT_EQ(sha256sum(game / "runtime.zip"), digest_);
    chunks.expect_full_chunks(body_.size(), total);
    // For 1,234,567 bytes: 1,234,567 / 65,536 is 18, plus the short last chunk, makes 19 calls.
    EXPECT_EQ(chunks.calls.size(), body_.size() / 65536 + 1);
    for (size_t i = 0; i < in_file.size(); ++i)
      EXPECT_GE(in_file[i], chunks.calls[i].first) << "chunk " << i;
  }
}

TEST_F(DownloadArtifact, AFailedWriteEndsTheDownloadWhileTheServerStillSends) {
#if defined(_WIN32)
  GTEST_SKIP() << "a file-size limit needs POSIX resource limits";
#else
  // A body without end: only the download giving up on the failed write ends it.
  TestServer server(ServedRoutes{{.path = "/endless",
                                  .body_file = files_ / "body.bin",
                                  .framing = "close",
                                  .endless_tail = "and more "}});
  TempDir game;
  // The download runs under a file-size limit of 200,000 bytes, and its error and reported counts
  // come back as one string.
  std::string outcome = testing::run_with_file_size_limit(200'000, [&] {
    Chunks chunks;
    Result<void> downloaded = closed(
        download_artifact(server.url("/endless"), game / "runtime.zip", "", chunks.callback()));
    std::string text = downloaded ? "downloaded" : downloaded.error();
    for (const auto& call : chunks.calls)
      text += " " + std::to_string(call.first);
    return text;
  });
  // Reported are only the chunks that went into the file whole; the partial file is gone.
  EXPECT_EQ(outcome, "Write error: File too large (os error 27): " +
                         (game / "runtime.download.tmp").string() + " 65536 131072 196608");
  // Neither the destination nor the temporary file is left in the folder.
  EXPECT_EQ(testing::names_in(game.path()), std::vector<std::string>{});
#endif
}

TEST_F(DownloadArtifact, AnExceptionFromTheProgressCallbackLeavesNoThreadBehind) {
  TestServer server(ServedRoutes{{.path = "/body", .body_file = files_ / "body.bin"}});
  TempDir game;
  int calls = 0;
  // The third progress call throws, mid-download, from the calling thread.
  auto throwing = [&](uint64_t, uint64_t) {
    if (++calls == 3) throw std::runtime_error("the window went away");
  };
  EXPECT_THROW(download_artifact(server.url("/body"), game / "runtime.zip", digest_, throwing),
               std::runtime_error);
  // Exactly three calls: none came after the exception.
  EXPECT_EQ(calls, 3);
  // The throw ends the download before any rename onto the destination.
  EXPECT_FALSE(std::filesystem::exists(game / "runtime.zip"));
  // The writing thread has let go of the temporary file: the next download takes it over.
  ASSERT_TRUE(
      closed(download_artifact(server.url("/body"), game / "runtime.zip", digest_, nullptr)));
  EXPECT_EQ(sha256sum(game / "runtime.zip"), digest_);
}

TEST_F(DownloadArtifact, TakesTheTotalOnlyFromAPlainContentLength) {
  struct Value {
    std::optional<std::string> header;
    uint64_t total;
  };
  // A leading plus and leading zeros are allowed and values up to the largest 64-bit number parse;
  // anything beyond it, a sign other than one plus, decimals, spaces, hex or exponents give 0, as
  // no header does.
  for (const Value& v : std::initializer_list<Value>{
           {std::nullopt, 0},
           {"", 0},
           {"1024", 1024},
           {"+1024", 1024},
           {"0001024", 1024},
           {"18446744073709551615", 18446744073709551615u},
           {"18446744073709551616", 0},
           {"99999999999999999999999", 0},
           {"1e3", 0},
           {"-5", 0},
           {"10.5", 0},
           {"1 024", 0},
           {"+", 0},
           {"++1", 0},
           {"0x10", 0},
       }) {
    EXPECT_EQ(parse_content_length(v.header), v.total) << v.header.value_or("(none)");
  }

  // As servers send them; the client frames the body by its own rules.
  std::string kib(1024, 'k');
  TestServer server(
      ServedRoutes{{.path = "/plus", .body = kib, .content_length = "+1024"},
                   {.path = "/overflow", .body = kib, .content_length = "18446744073709551616"},
                   {.path = "/none", .body = kib, .framing = "close"},
                   // Framed by its chunks: the length announces nothing.
                   {.path = "/chunked-with-length",
                    .body = kib,
                    .framing = "chunked",
                    .content_length = "1000",
                    .chunk_size = 100}});
  // The overflowing header announces nothing, and a chunked body ignores its Content-Length, so
  // both report a total of 0.
  for (const auto& [path, total] : {std::pair<std::string, uint64_t>{"/plus", 1024},
                                    {"/overflow", 0},
                                    {"/none", 0},
                                    {"/chunked-with-length", 0}}) {
    TempDir game;
    Chunks chunks;
    Result<void> downloaded =
        closed(download_artifact(server.url(path), game / "file.bin", "", chunks.callback()));
    ASSERT_TRUE(downloaded) << path << ": " << downloaded.error();
    EXPECT_EQ(read_text(game / "file.bin"), kib);
    chunks.expect_full_chunks(1024, total);
  }
}

TEST_F(DownloadArtifact, VerifiesTheDigestBeforeTheDestinationIsTouched) {
  TestServer server(ServedRoutes{{.path = "/empty", .body = ""},
                                 {.path = "/body", .body_file = files_ / "body.bin"}});
  // An empty body still creates an empty destination, yet reports no chunk at all, with or without
  // a digest.
  for (const char* expected : {"", kEmptyDigest}) {
    TempDir game;
    Chunks chunks;
    ASSERT_TRUE(closed(
        download_artifact(server.url("/empty"), game / "empty.zip", expected, chunks.callback())));
    EXPECT_EQ(read_text(game / "empty.zip"), "");
    EXPECT_TRUE(chunks.calls.empty());
  }
  // Surrounding spaces, a newline, a wrong digest or one digit short are all refused: only letter
  // case may differ.
  for (const std::string& expected : {" " + digest_, digest_ + "\n", digest_ + " ",
                                      kEmptyDigest + std::string(), digest_.substr(1)}) {
    TempDir game;
    write_text(game / "runtime.zip", "previous release");
    Chunks chunks;
    Result<void> downloaded = closed(
        download_artifact(server.url("/body"), game / "runtime.zip", expected, chunks.callback()));
    ASSERT_FALSE(downloaded) << expected;
    // The error names the expected digest as given and the digest actually received.
    EXPECT_EQ(downloaded.error(), "SHA-256 mismatch! expected " + expected + ", got " + digest_);
    // The whole body came in before the verdict; the destination kept the old file.
    chunks.expect_full_chunks(body_.size(), body_.size());
    EXPECT_EQ(read_text(game / "runtime.zip"), "previous release");
    EXPECT_FALSE(std::filesystem::exists(game / "runtime.download.tmp"));
  }
  // After a successful verification the old file is replaced, and a temporary file left by an
  // earlier attempt is written over from its start.
  TempDir game;
  write_text(game / "runtime.zip", "previous release");
  // The leftover is longer than the body; the digest check below only passes if the temporary file
  // is started over rather than written into.
  write_text(game / "runtime.download.tmp", std::string(2'000'000, 'x'));
  ASSERT_TRUE(
      closed(download_artifact(server.url("/body"), game / "runtime.zip", digest_, nullptr)));
  EXPECT_EQ(sha256sum(game / "runtime.zip"), digest_);
  EXPECT_FALSE(std::filesystem::exists(game / "runtime.download.tmp"));
}

TEST_F(DownloadArtifact, AFailedRequestCreatesNothing) {
  // Following the chain from /hop6 needs more than the five redirects the download allows.
  std::vector<testing::ServedRoute> routes = testing::redirect_chain("/hop", 6, "/body");
  routes.push_back({.path = "/body", .body = "data"});
  routes.push_back({.path = "/moved", .status = 302, .location = "/missing"});
  // A redirect to plain http is refused just as a plain http starting address is.
  routes.push_back(
      {.path = "/insecure", .status = 302, .location = "http://mirror.example.invalid/a"});
  TestServer server(routes);
  struct Case {
    std::string url;
    std::string reason_start;
  };
  const Case cases[] = {
      {server.url("/missing"), server.url("/missing") + ": status code 404"},
      {server.url("/moved"),
       server.url("/missing") + ": status code 404 (redirected from " + server.url("/moved") + ")"},
      {server.url("/hop6"), "Too Many Redirects: Maximum (5) redirects followed"},
      {server.url("/insecure"), "Insecure Url: http://mirror.example.invalid/a uses plain http"},
      {"http://mirror.example.invalid/a", "Insecure Url: "},
      {"http://127.0.0.1:1/a", "Connection Failed: "},
  };
  for (const Case& c : cases) {
    TempDir game;
    Chunks chunks;
    Result<void> downloaded = closed(
        download_artifact(c.url, game / "sub" / "dir" / "runtime.zip", "", chunks.callback()));
    ASSERT_FALSE(downloaded) << c.url;
    // rfind at position 0 returns 0 only when the error starts with the expected prefix.
    EXPECT_EQ(downloaded.error().rfind("Download failed (" + c.url + "): " + c.reason_start, 0), 0u)
        << downloaded.error();
    // Even the sub and dir folders are missing afterwards: folders are only made once a request
    // has succeeded.
    EXPECT_TRUE(std::filesystem::is_empty(game.path())) << c.url;
    EXPECT_TRUE(chunks.calls.empty());
  }
}

TEST_F(DownloadArtifact, ABrokenBodyLeavesTheDestinationAndRemovesThePartialFile) {
  // The body is cut off at 300,000 bytes, or stops sending there, or stops before the body starts.
  TestServer server(ServedRoutes{
      {.path = "/dropped", .body_file = files_ / "body.bin", .drop_after = 300'000},
      {.path = "/dropped-chunked",
       .body_file = files_ / "body.bin",
       .framing = "chunked",
       .chunk_size = 50'000,
       .drop_after = 300'000},
      {.path = "/stalls", .body_file = files_ / "body.bin", .stall_after = 300'000},
      {.path = "/stalls-before-the-body", .body_file = files_ / "body.bin", .stall_after = 0}});
  struct Case {
    std::string path;
    std::string error_start;
    size_t kept;
  };
  const std::string timed_out =
      "Read error: Timed Out: no data received from the server for 500 ms";
  const Case cases[] = {
      {"/dropped", "Read error: Connection Broken: ", 300'000},
      {"/dropped-chunked", "Read error: Connection Broken: ", 300'000},
      {"/stalls", timed_out, 300'000},
      {"/stalls-before-the-body", timed_out, 0},
  };
  for (const Case& c : cases) {
    TempDir game;
    write_text(game / "runtime.zip", "previous release");
    Chunks chunks;
    Result<void> downloaded =
        closed(download_artifact(server.url(c.path), game / "runtime.zip", digest_,
                                 chunks.callback(), {.read_timeout = 500ms}));
    ASSERT_FALSE(downloaded) << c.path;
    EXPECT_EQ(downloaded.error().rfind(c.error_start, 0), 0u) << downloaded.error();
    EXPECT_EQ(read_text(game / "runtime.zip"), "previous release") << c.path;
    // What arrived before the break was reported, and the partial file is gone.
    EXPECT_EQ(chunks.calls.empty() ? 0 : chunks.calls.back().first, c.kept) << c.path;
    // Only the untouched destination remains; the partial temporary file is removed.
    EXPECT_EQ(testing::names_in(game.path()), std::vector<std::string>{"runtime.zip"}) << c.path;
  }
}

TEST_F(DownloadArtifact, FileSystemFailuresKeepTheirPrefixes) {
  TestServer server(ServedRoutes{{.path = "/body", .body = "data"}});
  const std::string url = server.url("/body");
  TempDir game;

  // A plain file where a folder should be fails with the not-a-directory text and names that file.
  write_text(game / "plain-file", "not a folder");
  Result<void> no_folder =
      closed(download_artifact(url, game / "plain-file" / "runtime.zip", "", nullptr));
  ASSERT_FALSE(no_folder);
  EXPECT_EQ(no_folder.error(),
            testing::not_a_directory_text() + ": " + (game / "plain-file").string());

  // A folder at the temporary name makes creating the temporary file fail.
  std::filesystem::create_directory(game / "blocked.download.tmp");
  Result<void> no_temporary = closed(download_artifact(url, game / "blocked.zip", "", nullptr));
  ASSERT_FALSE(no_temporary);
  EXPECT_EQ(no_temporary.error(), "Cannot create " + (game / "blocked.download.tmp").string() +
                                      ": " + testing::is_a_directory_text());

  // A non-empty folder at the destination makes the final rename fail, and the verified temporary
  // file is still removed.
  write_text(game / "taken" / "inside", "a folder where the file should go");
  Result<void> no_rename = closed(download_artifact(url, game / "taken", "", nullptr));
  ASSERT_FALSE(no_rename);
  EXPECT_EQ(no_rename.error(),
            "Rename failed: " + testing::is_a_directory_text() + ": " + (game / "taken").string());
  EXPECT_FALSE(std::filesystem::exists(game / "taken.download.tmp"));
}

TEST_F(DownloadArtifact, ABodyBelowTheFloorFailsAndLeavesNothing) {
  const std::string steady = body_.substr(0, 40'000);
  write_text(files_ / "steady.bin", steady);
  write_text(files_ / "trickle.bin", body_.substr(0, 6000));
  TestServer server(ServedRoutes{
      // 100 bytes every 0.2 s: 600 in every 1.2 s.
      {.path = "/trickle", .body_file = files_ / "trickle.bin", .chunk_size = 100, .delay = 0.2},
      {.path = "/processing",
       .raw_head = "",
       .repeat = "HTTP/1.1 102 Processing\r\n\r\n",
       .repeat_every = 0.2,
       .repeat_for = 10},
      // 2,000 bytes every 0.2 s: slow, and for longer than the window, yet never below the floor.
      {.path = "/steady", .body_file = files_ / "steady.bin", .chunk_size = 2000, .delay = 0.2}});
  const std::string floor = "Timed Out: fewer than 1024 bytes in 1200 ms";
  struct Case {
    std::string path;
    std::string error;  // empty: downloaded
  };
  const Case cases[] = {
      {"/trickle", "Read error: " + floor},
      {"/processing", "Download failed (" + server.url("/processing") + "): " + floor},
      {"/steady", ""},
  };
  for (const Case& c : cases) {
    TempDir game;
    write_text(game / "runtime.zip", "previous release");
    Result<void> downloaded = closed(download_artifact(server.url(c.path), game / "runtime.zip", "",
                                                       nullptr, {.floor_window = 1200ms}));
    EXPECT_EQ(downloaded ? "" : downloaded.error(), c.error) << c.path;
    // Compared as a whole so that a failure does not print 40,000 bytes.
    EXPECT_TRUE(read_text(game / "runtime.zip") == (c.error.empty() ? steady : "previous release"))
        << c.path;
    EXPECT_EQ(testing::names_in(game.path()), std::vector<std::string>{"runtime.zip"}) << c.path;
  }
}

// A read-only file left at the destination (the runtime's or the launcher's) blocks no later
// download: it is replaced like one at the temporary name.
TEST_F(DownloadArtifact, AReadOnlyLeftoverAtTheDestinationIsReplaced) {
  TestServer server(ServedRoutes{{.path = "/body", .body_file = files_ / "body.bin"}});
  for (const char* dest_name : {".vellomar-runtime-update.zip", ".vellomar-launcher.new"}) {
    SCOPED_TRACE(dest_name);
    TempDir game;
    const std::filesystem::path dest = game / dest_name;
    write_text(dest, "left by an earlier run");
    // The leftover must really be read-only before the download, or the test proves nothing.
    ASSERT_TRUE(platform::set_read_only(dest, true));
    ASSERT_TRUE(platform::is_read_only(dest));
    Result<void> downloaded =
        closed(download_artifact(server.url("/body"), dest, digest_, nullptr));
    ASSERT_TRUE(downloaded) << downloaded.error();
    EXPECT_EQ(sha256sum(dest), digest_);
    // Only the destination name remains; no temporary file is left beside it.
    EXPECT_EQ(testing::names_in(game.path()), std::vector<std::string>{dest_name});
  }
}

#if !defined(_WIN32)  // symbolic links without privileges
// A link at the temporary name (the runtime's or the launcher's) to a file outside the folder,
// a device among them: the download goes to a file of its own, and what the link led to keeps
// its bytes.
TEST_F(DownloadArtifact, ALinkAtTheTemporaryNameIsNeverWrittenThrough) {
  TestServer server(ServedRoutes{{.path = "/body", .body_file = files_ / "body.bin"}});
  for (const char* dest_name : {".vellomar-runtime-update.zip", ".vellomar-launcher.new"}) {
    for (bool device : {false, true}) {
      SCOPED_TRACE(std::string(dest_name) + (device ? ", /dev/full" : ", a file"));
      TempDir game;
      const std::filesystem::path outside = device ? "/dev/full" : files_ / "outside.bin";
      if (!device) write_text(outside, "a file of someone else");
      const std::filesystem::path dest = game / dest_name;
      // The link is placed exactly where the download puts its temporary file.
      std::filesystem::create_symlink(outside, download_temp_path(dest));
      Result<void> downloaded =
          closed(download_artifact(server.url("/body"), dest, digest_, nullptr));
      ASSERT_TRUE(downloaded) << downloaded.error();
      EXPECT_EQ(sha256sum(dest), digest_);
      // The link itself is gone afterwards, not just bypassed.
      EXPECT_FALSE(std::filesystem::exists(download_temp_path(dest)));
      // Compared as a whole: a failure would print the megabyte written there.
      EXPECT_TRUE(device || read_text(outside) == "a file of someone else");
    }
  }
}
#endif

// The last extension is replaced by .download.tmp; a name without one, or a leading-dot name like
// .hidden, gets it appended, and dots in folder names are ignored.
TEST(DownloadTempPath, ReplacesOnlyTheLastExtension) {
  struct Case {
    const char* dest;
    const char* temporary;
  };
  const Case cases[] = {
      {"/game/.vellomar-runtime-update.zip", "/game/.vellomar-runtime-update.download.tmp"},
      {"/bin/.vellomar-launcher.new", "/bin/.vellomar-launcher.download.tmp"},
      {"data/pack.tar.gz", "data/pack.tar.download.tmp"},
      {"README", "README.download.tmp"},
      {".hidden", ".hidden.download.tmp"},
      {"folder.d/file", "folder.d/file.download.tmp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(download_temp_path(c.dest), std::filesystem::path(c.temporary)) << c.dest;
  }
}

TEST_F(DownloadArtifact, APathThatIsNotUtf8IsShownInTheDisplayForm) {
#if defined(_WIN32)
  GTEST_SKIP() << "Windows file names are always text";
#endif
  TestServer server(ServedRoutes{{.path = "/body", .body = "data"}});
  TempDir game;
  // The folder name holds a byte that is not valid UTF-8.
  std::filesystem::path folder = game / "caf\xE9";
  // A folder at the temporary name makes creation fail, so the error has to show that path.
  std::filesystem::create_directories(folder / "runtime.download.tmp");
  Result<void> downloaded =
      closed(download_artifact(server.url("/body"), folder / "runtime.zip", "", nullptr));
  ASSERT_FALSE(downloaded);
  // In the error the invalid byte is shown as the replacement character U+FFFD, while the rest of
  // the path is kept as it is.
  EXPECT_EQ(downloaded.error(),
            "Cannot create " + game.path().string() +
                "/caf\uFFFD/runtime.download.tmp: Is a directory (os error 21)");
}

}  // namespace
}  // namespace vellomar
