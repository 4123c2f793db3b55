#include "updater/runtime_archive.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_permissions.h"
#include "platform/file_status.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/output_file.h"
#include "platform/zip_reader.h"
#include "updater/archive_entry_path.h"
#include "updater/progress_texts.h"

namespace vellomar {
namespace {

constexpr size_t kCopyBufferSize = 64 * 1024;

// Streams one entry into its staging file, then moves that onto the target. Every failure
// after the staging file was created removes it again.
Result<void> extract_file(platform::ZipEntryReader& entry, const std::filesystem::path& target,
                          std::optional<uint32_t> recorded_permissions, std::vector<char>& buffer) {
  if (Result<void> folder = platform::create_folders(target.parent_path()); !folder) return folder;

  std::filesystem::path staging = staging_path(target);
  // A leftover of an interrupted run would keep its own permission bits.
  (void)platform::remove_file(staging);
  Result<platform::OutputFile> out =
      platform::OutputFile::create(staging, recorded_permissions.value_or(0666));
  if (!out) return fail(out.error());

  // A checksum mismatch shows only on the last read, after all bytes were written: the staging
  // file is abandoned then, and the target keeps what it had.
  auto abandon = [&](std::string error) -> Result<void> {
    (void)out->close();
    (void)platform::remove_file(staging);
    return fail(std::move(error));
  };
  while (true) {
    Result<size_t> count = entry.read(buffer);
    if (!count) return abandon(count.error());
    if (*count == 0) break;
    if (Result<void> written = out->write_all(std::string_view(buffer.data(), *count)); !written) {
      return abandon(written.error());
    }
  }
  if (Result<void> closed = out->close(); !closed) return abandon(closed.error());

  // The replaced file's permission bits, so that an executable of the game stays executable.
  if (platform::is_regular_file(target)) {
    if (Result<void> kept = platform::copy_permission_bits(target, staging); !kept)
      return abandon(kept.error());
  }

  // The rename replaces the target in one step, so an update killed here never leaves the
  // game without the file. Only where the system refuses to replace it (a read-only file) is
  // the target deleted first; when the deletion fails as well, the second rename says why.
  if (platform::rename_replace(staging, target)) return {};
  (void)platform::remove_file(target);
  if (Result<void> renamed = platform::rename_replace(staging, target); !renamed)
    return abandon(renamed.error());
  return {};
}

}  // namespace

Result<void> extract_runtime_archive(const std::filesystem::path& archive_path,
                                     const std::filesystem::path& game_dir, ProgressSink& sink) {
  auto say = [&](float fraction) { sink.report(kExtractingRuntimeText, fraction); };
  say(kExtractionStartFraction);

  {
    Result<platform::ZipArchiveFile> file = platform::open_zip_file(archive_path);
    if (!file) return fail(file.error());
    Result<platform::ZipArchive> archive = platform::read_zip_directory(std::move(*file));
    if (!archive) return fail("Invalid zip: " + archive.error());

    uint64_t count = archive->entry_count();
    std::vector<char> buffer(kCopyBufferSize);
    for (uint64_t position = 1; position <= count; ++position) {
      uint64_t index = position - 1;
      Result<platform::ZipEntryReader> entry = archive->open_entry(index);
      if (!entry) return fail(entry.error());
      Result<std::string> name = archive->entry_name(index);
      if (!name) return fail(name.error());

      // Skipped entries send no report but keep their place in the count.
      std::optional<std::filesystem::path> relative = safe_relative_path(*name);
      if (!relative || is_player_data_path(*relative)) continue;

      std::filesystem::path target = game_dir / *relative;
      if (names_directory(*name)) {
        if (Result<void> made = platform::create_folders(target); !made) return made;
      } else {
        if (Result<void> written =
                extract_file(*entry, target, archive->entry_unix_permissions(index), buffer);
            !written)
          return written;
      }
      say(extraction_fraction(position, count));
    }
  }  // The archive is closed here, before it is deleted.

  (void)platform::remove_file(archive_path);
  return {};
}

}  // namespace vellomar
