#include "updater/artifact_download.h"

#include <limits>
#include <string>
#include <vector>

#include "base/decimal.h"
#include "base/text.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/output_file.h"
#include "platform/sha256.h"
#include "platform/utf8_path.h"

namespace vellomar {
namespace {

constexpr size_t kReadSize = 65536;

bool digest_matches(std::string_view expected, std::string_view computed) {
  return expected.empty() || equals_ignoring_ascii_case(expected, computed);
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

Result<void> download_artifact(std::string_view url, const std::filesystem::path& dest,
                               std::string_view expected_sha256,
                               const DownloadChunkCallback& on_chunk,
                               const HttpAgentTestOptions& test_options) {
  platform::HttpClient client = build_http_agent(test_options);
  Result<platform::HttpResponse> response = client.get(url);
  if (!response) return fail("Download failed (" + std::string(url) + "): " + response.error());
  uint64_t total = parse_content_length(response->header("Content-Length"));

  if (dest.has_parent_path()) {
    if (Result<void> made = platform::create_folders(dest.parent_path()); !made)
      return fail(made.error());
  }
  std::filesystem::path temporary = download_temp_path(dest);
  Result<platform::OutputFile> file = platform::OutputFile::create(temporary);
  if (!file)
    return fail("Cannot create " + platform::path_display_text(temporary) + ": " + file.error());

  Result<platform::Sha256> digest = platform::Sha256::create();
  if (!digest) return fail(digest.error());
  std::vector<char> buffer(kReadSize, 0);
  uint64_t received = 0;
  while (true) {
    Result<size_t> count = response->read(buffer.data(), buffer.size());
    if (!count) return fail("Read error: " + count.error());
    if (*count == 0) break;
    std::string_view piece(buffer.data(), *count);
    if (Result<void> written = file->write_all(piece); !written)
      return fail("Write error: " + written.error());
    if (Result<void> hashed = digest->update(piece); !hashed) return fail(hashed.error());
    received += *count;
    if (on_chunk) on_chunk(received, total);
  }
  if (Result<void> closed = file->close(); !closed) return fail("Write error: " + closed.error());

  Result<std::string> finished = digest->finish_hex();
  if (!finished) return fail(finished.error());
  const std::string& computed = *finished;
  if (!digest_matches(expected_sha256, computed)) {
    (void)platform::remove_file(temporary);
    return fail("SHA-256 mismatch! expected " + std::string(expected_sha256) + ", got " + computed);
  }
  if (Result<void> renamed = platform::rename_replace(temporary, dest); !renamed)
    return fail("Rename failed: " + renamed.error());
  return {};
}

}  // namespace vellomar
