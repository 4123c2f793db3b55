#include "updater/runtime_archive.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "platform/file_identity.h"
#include "platform/file_status.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/utf8_path.h"
#include "platform/zip_reader.h"
#include "updater/archive_entry_path.h"
#include "updater/entry_name_on_disk.h"
#include "updater/entry_places.h"
#include "updater/progress_texts.h"
#include "updater/staging_names.h"
#include "updater/staging_writers.h"
#include "updater/written_file_systems.h"

namespace vellomar {
namespace {

// How many entries may be on their way (planned, written or waiting for their rename) ahead of
// the one whose turn it is, per worker: enough to keep every worker busy behind a large entry.
constexpr size_t kEntriesAheadPerWorker = 4;

// One worker per core unless the caller asks for a number, but no more than there are entries.
unsigned worker_count(uint64_t entry_count, std::optional<unsigned> asked) {
  unsigned workers = asked.value_or(StagingWriters::workers_for_this_machine());
  return entry_count < workers ? static_cast<unsigned>(entry_count) : workers;
}

// Several directory records can point at the same stored bytes, so that a small archive
// unpacks to far more than its size would allow. Records that share nothing fit in the file.
Result<void> check_records_fit_the_file(const platform::ZipArchive& archive) {
  Result<uint64_t> stored = archive.stored_size_total();
  if (!stored) return fail(stored.error());
  if (*stored <= archive.file_size()) return {};
  return fail("its entries' compressed data adds up to " + std::to_string(*stored) +
              " bytes, more than the archive's own " + std::to_string(archive.file_size()) +
              " bytes (entries share data)");
}

// One entry of the archive as the caller's thread plans it, in archive order. What it holds
// follows the length of the entry's name, however deep its folders go.
struct PlannedEntry {
  enum class Kind { kSkipped, kFolder, kFile };
  Kind kind = Kind::kSkipped;
  std::optional<std::string> error;  // a fault found while planning, reported in its turn
  std::filesystem::path target;
  // Folders created for this entry before its turn; taken back when an earlier entry fails.
  platform::CreatedFolders created_folders;
  StagingJob job;  // files only
  bool submitted = false;
  Places places;  // worked out once, when planned
};

// Moves a finished staging file, which took its target's permission bits from its writer,
// onto its target; a failure removes the staging file, unless another file has taken its name,
// and names the target, the name being written.
// This runs in the entry's turn, so the target it looks at is what the earlier entries left.
Result<void> replace_target(const StagingJob& job, const std::filesystem::path& target) {
  const std::filesystem::path& staging = job.staging;
  auto abandon = [&](const Result<void>& failed) -> Result<void> {
    (void)platform::remove_file(staging);
    return fail(platform::error_naming(failed.error(), target));
  };
  // Closed since its writing (the archive may hold more files than a process may keep open):
  // the name must still hold the file written, not one another program put there meanwhile.
  if (Result<void> same = platform::check_name_holds(staging, job.written); !same) return same;
  // The rename replaces the target in one step, so an update killed here never leaves the
  // game without the file. A read-only target, which a plain rename refuses, is replaced by a
  // new file that carries the mark already, without the old one ever losing it where the
  // system allows: a kill leaves a read-only file, old or new, and the next run copies that.
  // The staging file was flushed to disk by its writer, so the rename never outruns its bytes.
  Result<void> renamed = platform::is_read_only(target) && !platform::is_directory(target)
                             ? platform::replace_read_only_file(staging, target)
                             : platform::rename_replace(staging, target);
  if (!renamed) return abandon(renamed);
  return {};
}

// Works out what the entry at `index` asks for. Faults are kept in the entry, not returned:
// they count only once every earlier entry is through.
std::unique_ptr<PlannedEntry> plan_entry(platform::ZipArchive& archive, uint64_t index,
                                         const std::filesystem::path& game_dir,
                                         EntryNamesOnDisk& names_on_disk,
                                         StagingNames& staging_names) {
  auto entry = std::make_unique<PlannedEntry>();
  // Only what the directory tells: reading the entry's header here as well would send the
  // reads to and fro through the archive. A fault in the header shows when it is written.
  if (Result<void> readable = archive.check_entry(index); !readable) {
    entry->error = readable.error();
    return entry;
  }
  Result<std::string> name = archive.entry_name(index);
  if (!name) {
    entry->error = name.error();
    return entry;
  }
  // Skipped entries send no report but keep their place in the count. What an entry would
  // replace or enter is judged by its name on disk too: an alias reaches the same file.
  std::optional<std::filesystem::path> relative = extracted_path(*name);
  if (!relative || is_skipped_path(names_on_disk.relative_path(*relative))) return entry;
  entry->target = game_dir / *relative;
  entry->kind = names_directory(*name) ? PlannedEntry::Kind::kFolder : PlannedEntry::Kind::kFile;
  if (entry->kind == PlannedEntry::Kind::kFolder) {
    entry->places = folder_places(*relative);
  } else {
    std::filesystem::path staging = staging_names.staging_for(*relative);
    entry->job.index = index;
    entry->job.staging = game_dir / staging;
    entry->job.target = entry->target;
    entry->job.recorded_permissions = archive.entry_unix_permissions(index);
    entry->places = file_places(*relative, staging);
  }
  // Checked before anything is made for it: the system would refuse it half-way, with a text
  // that does not tell which entry it was.
  for (const std::filesystem::path& part : *relative) {
    if (!platform::fits_name_limit(part)) {
      entry->error = "A name in the path of the archive's entry \"" + replace_invalid_utf8(*name) +
                     "\" is longer than the system allows";
      return entry;
    }
  }
  if (!platform::fits_path_limit(entry->target) || !platform::fits_path_limit(entry->job.staging)) {
    entry->error = "The path of the archive's entry \"" + replace_invalid_utf8(*name) +
                   "\" in the game folder is longer than the system allows";
  }
  return entry;
}

// The installation proper, between opening the archive and deleting it.
class Extraction {
 public:
  Extraction(platform::ZipArchive& archive, const std::filesystem::path& game_dir,
             ProgressSink& sink, unsigned workers, WrittenFileSystems& written)
      : archive_(archive),
        game_dir_(game_dir),
        sink_(sink),
        written_(written),
        names_on_disk_(game_dir),
        count_(archive.entry_count()),
        staging_names_(archive, game_dir),
        writers_(archive, workers),
        most_ahead_(kEntriesAheadPerWorker * (workers + 1)) {}

  ~Extraction() { writers_.cancel(); }

  Result<void> run() {
    for (uint64_t position = 1; position <= count_; ++position) {
      plan_ahead();
      std::unique_ptr<PlannedEntry> entry = std::move(ahead_.front());
      ahead_.pop_front();
      in_use_.remove(entry->places);
      if (Result<void> done = complete(*entry); !done) {
        take_back_the_entries_ahead();
        return done;
      }
      if (entry->kind != PlannedEntry::Kind::kSkipped) {
        sink_.report(kExtractingRuntimeText, extraction_fraction(position, count_));
      }
    }
    return {};
  }

 private:
  // Plans and hands out the entries after the current one, as far as the window reaches. An
  // entry that clashes with one still on its way waits until that one is through; nothing
  // is handed out past an entry known to fail.
  void plan_ahead() {
    while (planned_ < count_ && ahead_.size() < most_ahead_ && !failure_ahead_) {
      std::unique_ptr<PlannedEntry> entry =
          held_back_ ? std::move(held_back_)
                     : plan_entry(archive_, planned_, game_dir_, names_on_disk_, staging_names_);
      if (in_use_.clash(entry->places)) {
        held_back_ = std::move(entry);
        return;
      }
      in_use_.add(entry->places);
      ahead_.push_back(std::move(entry));
      ++planned_;
      start(*ahead_.back());
    }
  }

  // Creates the folders the entry needs (in archive order, like everything that changes the
  // folder's shape) and queues the writing of a file's staging file.
  void start(PlannedEntry& entry) {
    if (!entry.error && entry.kind != PlannedEntry::Kind::kSkipped) {
      std::filesystem::path folder =
          entry.kind == PlannedEntry::Kind::kFile ? entry.target.parent_path() : entry.target;
      Result<void> made = platform::create_folders(folder, entry.created_folders);
      if (!made) {
        entry.error = platform::error_naming(made.error(), folder);
      } else if (entry.created_folders.count > 0) {
        // The folders made below the first new one are on its file system.
        if (Result<void> noted = written_.add(entry.created_folders.holder); !noted)
          entry.error = noted.error();
      }
    }
    if (entry.error) {
      failure_ahead_ = true;
      return;
    }
    if (entry.kind != PlannedEntry::Kind::kFile) return;
    // A staging file left by a kill in the middle of replacing a read-only target tells that
    // the target had the mark; it is back on before the leftover goes.
    platform::restore_read_only_mark_after_kill(entry.job.staging, entry.target);
    writers_.submit(entry.job);
    entry.submitted = true;
  }

  // The entry's turn: everything before it is in place.
  Result<void> complete(PlannedEntry& entry) {
    if (entry.error) return fail(*entry.error);
    switch (entry.kind) {
      case PlannedEntry::Kind::kSkipped:
      case PlannedEntry::Kind::kFolder:
        return {};
      case PlannedEntry::Kind::kFile:
        writers_.wait(entry.job);
        if (!entry.job.outcome) return entry.job.outcome;
        if (Result<void> replaced = replace_target(entry.job, entry.target); !replaced)
          return replaced;
        return written_.add(entry.target.parent_path());
    }
    return {};
  }

  // After a failure nothing later may show: their staging files and the folders made for
  // them go, latest first.
  void take_back_the_entries_ahead() {
    writers_.cancel();
    while (!ahead_.empty()) {
      PlannedEntry& entry = *ahead_.back();
      if (entry.submitted && entry.job.outcome) (void)platform::remove_file(entry.job.staging);
      platform::remove_created_folders(entry.created_folders);
      in_use_.remove(entry.places);
      ahead_.pop_back();
    }
  }

  platform::ZipArchive& archive_;
  const std::filesystem::path& game_dir_;
  ProgressSink& sink_;
  WrittenFileSystems& written_;
  EntryNamesOnDisk names_on_disk_;
  const uint64_t count_;
  std::deque<std::unique_ptr<PlannedEntry>> ahead_;  // planned, in archive order
  std::unique_ptr<PlannedEntry> held_back_;          // planned, waiting for a clash to clear
  PlacesInUse in_use_;                               // the places of the entries in `ahead_`
  uint64_t planned_ = 0;                             // index of the next entry to plan
  bool failure_ahead_ = false;
  StagingNames staging_names_;
  StagingWriters writers_;  // after `ahead_`: stopped before the jobs it points at go
  const size_t most_ahead_;
};

}  // namespace

Result<void> extract_runtime_archive(const std::filesystem::path& archive_path,
                                     const std::filesystem::path& game_dir, ProgressSink& sink,
                                     std::optional<unsigned> workers,
                                     platform::OutputFile* downloaded) {
  sink.report(kExtractingRuntimeText, kExtractionStartFraction);

  // The game folder loses the archive at the end, and may hold folders of other file systems.
  WrittenFileSystems written;
  if (Result<void> noted = written.add(game_dir); !noted) return noted;
  {
    // The only handle on the archive: every worker reads through it.
    Result<platform::ZipArchiveFile> file = platform::open_zip_file(archive_path);
    if (!file) return fail(platform::error_naming(file.error(), archive_path));
    if (downloaded) {
      Result<platform::FileIdentity> opened = file->identity();
      if (!opened) return fail(platform::error_naming(opened.error(), archive_path));
      if (*opened != downloaded->identity())
        return fail(platform::replaced_meanwhile_text(archive_path));
    }
    Result<platform::ZipArchive> archive = platform::read_zip_directory(std::move(*file));
    if (!archive) return fail("Invalid zip: " + archive.error());
    if (Result<void> fits = check_records_fit_the_file(*archive); !fits) {
      return fail("Invalid zip: " + fits.error());
    }
    Extraction extraction(*archive, game_dir, sink, worker_count(archive->entry_count(), workers),
                          written);
    if (Result<void> done = extraction.run(); !done) return done;
  }  // The archive is closed here, before it is deleted.

  if (downloaded) (void)downloaded->close();
  (void)platform::remove_file(archive_path);
  return written.flush();
}

}  // namespace vellomar
