#include "updater/artifact_download.h"

#include <optional>
#include <span>
#include <string>

#include "base/decimal.h"
#include "base/text.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/output_file.h"
#include "platform/sha256.h"
#include "platform/utf8_path.h"
#include "updater/chunk_pipeline.h"

namespace vellomar {
namespace {

constexpr size_t kChunkSize = 65536;
// Enough for the writing thread to keep up through a slow write without holding the receiving
// side back, and little memory: 256 KiB.
constexpr size_t kChunksInFlight = 4;

struct Filled {
  size_t size = 0;
  std::optional<std::string> read_error;
};

// Reads until `buffer` is full, the body has ended or a read failed. Servers hand the body
// over in far smaller pieces (16 KiB and less), and each chunk costs a write, a digest step
// and a progress report.
Filled fill(platform::HttpResponse& response, std::span<char> buffer) {
  Filled filled;
  while (filled.size < buffer.size()) {
    Result<size_t> count = response.read(buffer.data() + filled.size, buffer.size() - filled.size);
    if (!count) {
      filled.read_error = count.error();
      break;
    }
    if (*count == 0) break;
    filled.size += *count;
  }
  return filled;
}

bool digest_matches(std::string_view expected, std::string_view computed) {
  return expected.empty() || equals_ignoring_ascii_case(expected, computed);
}

// HTTP/1.1 frames a body by its Transfer-Encoding when there is one, whatever Content-Length
// says: the length announces nothing then.
uint64_t announced_total(const platform::HttpResponse& response) {
  if (response.header("Transfer-Encoding")) return 0;
  return parse_content_length(response.header("Content-Length"));
}

// The temporary file of a download that ends in any other way than its rename: it is never
// resumed, and it would keep space the game may need.
class PartialDownload {
 public:
  explicit PartialDownload(platform::OutputFile& file) : file_(file) {}
  PartialDownload(const PartialDownload&) = delete;
  PartialDownload& operator=(const PartialDownload&) = delete;
  ~PartialDownload() {
    if (!kept_) file_.discard();
  }
  void keep() { kept_ = true; }

 private:
  platform::OutputFile& file_;
  bool kept_ = false;
};

// A read-only leftover at the destination is replaced like one at the temporary name: it
// loses the mark first, as the rename refuses a read-only target. A failure names `dest`.
Result<void> move_into_place(platform::OutputFile& file, const std::filesystem::path& dest) {
  if (platform::is_read_only(dest) && !platform::is_directory(dest)) {
    if (Result<void> cleared = platform::set_read_only(dest, false); !cleared)
      return fail(platform::error_naming(cleared.error(), dest));
  }
  return file.rename_replace(dest);
}

}  // namespace

std::filesystem::path download_temp_path(const std::filesystem::path& dest) {
  std::filesystem::path temporary = dest;
  temporary.replace_extension("download.tmp");
  return temporary;
}

uint64_t parse_content_length(const std::optional<std::string>& value) {
  if (!value) return 0;
  std::string_view digits = *value;
  if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
  return parse_decimal_digits(digits).value_or(0);
}

Result<platform::OutputFile> download_artifact(std::string_view url,
                                               const std::filesystem::path& dest,
                                               std::string_view expected_sha256,
                                               const DownloadChunkCallback& on_chunk,
                                               const HttpAgentTestOptions& test_options) {
  platform::HttpClient client = build_http_agent(HttpUse::download, test_options);
  Result<platform::HttpResponse> response = client.get(url);
  if (!response) return fail("Download failed (" + std::string(url) + "): " + response.error());
  uint64_t total = announced_total(*response);

  if (dest.has_parent_path()) {
    if (Result<void> made = platform::create_folders(dest.parent_path()); !made)
      return fail(platform::error_naming(made.error(), dest.parent_path()));
  }
  std::filesystem::path temporary = download_temp_path(dest);
  Result<platform::OutputFile> file = platform::OutputFile::create(temporary);
  if (!file)
    return fail("Cannot create " + platform::path_display_text(temporary) + ": " + file.error());
  // Declared after the file and before the pipeline: it acts once the pipeline's thread has
  // let go of the file.
  PartialDownload partial(*file);

  Result<platform::Sha256> digest = platform::Sha256::create();
  if (!digest) return fail(digest.error());

  // The file and the digest belong to the pipeline's thread until finish() or the pipeline's
  // end, which is why it is declared after them.
  ChunkPipeline pipeline(kChunkSize, kChunksInFlight, [&](std::string_view chunk) -> Result<void> {
    if (Result<void> written = file->write_all(chunk); !written)
      return fail("Write error: " + platform::error_naming(written.error(), temporary));
    return digest->update(chunk);
  });
  uint64_t received = 0;
  auto report = [&](size_t size) {
    received += size;
    if (on_chunk) on_chunk(received, total);
  };
  while (true) {
    Result<std::span<char>> buffer = pipeline.next_buffer(report);
    if (!buffer) return fail(buffer.error());
    Filled filled = fill(*response, *buffer);
    if (filled.size > 0) pipeline.submit(filled.size);
    if (filled.read_error) {
      // What arrived before the break is still reported once it is in the file.
      if (Result<void> finished = pipeline.finish(report); !finished) return fail(finished.error());
      return fail("Read error: " + *filled.read_error);
    }
    if (filled.size < buffer->size()) break;
  }
  if (Result<void> finished = pipeline.finish(report); !finished) return fail(finished.error());

  Result<std::string> finished = digest->finish_hex();
  if (!finished) return fail(finished.error());
  const std::string& computed = *finished;
  if (!digest_matches(expected_sha256, computed))
    return fail("SHA-256 mismatch! expected " + std::string(expected_sha256) + ", got " + computed);
  // Kept open through the rename, which checks that the temporary name still holds it, and
  // handed back: while it is open no other file can take its identity.
  if (Result<void> renamed = move_into_place(*file, dest); !renamed)
    return fail("Rename failed: " + renamed.error());
  partial.keep();
  return std::move(*file);
}

}  // namespace vellomar
