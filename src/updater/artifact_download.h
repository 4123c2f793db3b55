#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "platform/output_file.h"
#include "updater/http_agent.h"

namespace vellomar {

// Called on the downloading thread after each chunk of the body has been written and digested,
// with the bytes received so far and the length the server announced (0 when it announced
// none, or framed the body by a Transfer-Encoding). Every chunk is 64 KiB but the last, which
// may be shorter.
using DownloadChunkCallback = std::function<void(uint64_t received, uint64_t total)>;

// Downloads `url` to `dest`, which is written only by a final rename once the whole body is on
// disk and its SHA-256 equals `expected_sha256` (hexadecimal, letter case aside; empty: not
// verified); the rename replaces what is there, a read-only file too. The body streams to the
// temporary file beside `dest` (download_temp_path) in chunks of 64 KiB, written and digested
// on a second thread while the next chunk arrives (at most four chunks in memory); that thread
// has ended whenever this returns. A download that fails in any way removes its temporary
// file, unless another program has put a file of its own at that name. A body slower than the
// download's floor (build_http_agent) fails as a read error. Only the file it wrote is renamed:
// when another program has put something else at the temporary name meanwhile, the download
// fails with "Rename failed: {temporary} was replaced meanwhile". Gives back that file, still
// open and now named `dest`, so that its caller can tell it from any other file later put at
// that name. Errors: "Download failed ({url}): {}", "{error}: {folder}" when the folder cannot
// be made, "Cannot create {temporary}: {}", "Read error: {}" (the server's body),
// "Write error: {error}: {temporary}", "SHA-256 mismatch! expected {}, got {}" and
// "Rename failed: {error}: {dest}".
// `test_options` exist for tests only.
Result<platform::OutputFile> download_artifact(std::string_view url,
                                               const std::filesystem::path& dest,
                                               std::string_view expected_sha256,
                                               const DownloadChunkCallback& on_chunk,
                                               const HttpAgentTestOptions& test_options = {});

// `dest` with the extension of its file name replaced by "download.tmp" (a name without an
// extension, or whose only dot starts it, gets ".download.tmp" added).
std::filesystem::path download_temp_path(const std::filesystem::path& dest);

// The Content-Length value as a byte count: an optional "+" and ASCII digits only, at most
// 2^64-1. Anything else, or no header at all, gives 0 ("not announced").
uint64_t parse_content_length(const std::optional<std::string>& value);

}  // namespace vellomar
