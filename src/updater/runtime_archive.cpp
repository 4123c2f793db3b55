#include "updater/runtime_archive.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/file_permissions.h"
#include "platform/file_status.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/utf8_path.h"
#include "platform/zip_reader.h"
#include "updater/archive_entry_path.h"
#include "updater/entry_name_on_disk.h"
#include "updater/progress_texts.h"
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

// A path as a key for telling whether two entries touch the same place. Letters compare
// without regard to case, so that names which are one file on Windows are kept apart too. The
// exact text keeps a name that is not valid text (a lone surrogate on Windows) apart from
// every other; the parts of an entry's path are joined with "/" and hold no "\\".
std::string place_key(const std::filesystem::path& relative) {
  std::string key = platform::utf8_from_path(relative);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == '\\') c = '/';
  }
  return key;
}

// Where an entry puts files (its target and staging file) and which folders it needs.
struct Places {
  std::vector<std::string> files;
  std::vector<std::string> folders;
};

// One entry of the archive as the caller's thread plans it, in archive order.
struct PlannedEntry {
  enum class Kind { kSkipped, kFolder, kFile };
  Kind kind = Kind::kSkipped;
  std::optional<std::string> error;  // a fault found while planning, reported in its turn
  std::filesystem::path relative;
  std::filesystem::path target;
  // Folders created for this entry before its turn; taken back when an earlier entry fails.
  std::vector<std::filesystem::path> created_folders;
  StagingJob job;  // files only
  bool submitted = false;
  Places places;  // worked out once, when planned
};

Places places_of(const PlannedEntry& entry) {
  Places places;
  if (entry.kind == PlannedEntry::Kind::kSkipped) return places;
  std::filesystem::path folder = entry.relative;
  if (entry.kind == PlannedEntry::Kind::kFile) {
    places.files.push_back(place_key(entry.relative));
    places.files.push_back(place_key(staging_path(entry.relative)));
    folder = entry.relative.parent_path();
  }
  for (; !folder.empty(); folder = folder.parent_path())
    places.folders.push_back(place_key(folder));
  return places;
}

// The places of the entries on their way, each with the number of those entries that use it,
// so that telling whether a new entry clashes costs the same however far the window reaches.
class PlacesInUse {
 public:
  void add(const Places& places) {
    for (const std::string& file : places.files)
      ++files_[file];
    for (const std::string& folder : places.folders)
      ++folders_[folder];
  }

  void remove(const Places& places) {
    for (const std::string& file : places.files)
      release(files_, file);
    for (const std::string& folder : places.folders)
      release(folders_, folder);
  }

  // True when `later` must wait for an entry in use to be through: one of them puts a file
  // where the other puts a file or needs a folder. Entries that only share folders never clash.
  bool clash(const Places& later) const {
    for (const std::string& file : later.files) {
      if (files_.contains(file) || folders_.contains(file)) return true;
    }
    for (const std::string& folder : later.folders) {
      if (files_.contains(folder)) return true;
    }
    return false;
  }

 private:
  using Counts = std::unordered_map<std::string, unsigned>;
  static void release(Counts& counts, const std::string& key) {
    auto found = counts.find(key);
    if (found != counts.end() && --found->second == 0) counts.erase(found);
  }
  Counts files_;
  Counts folders_;
};

// Moves a finished staging file onto its target; a failure removes the staging file. This runs
// in the entry's turn, so the target it looks at is what the earlier entries left.
Result<void> replace_target(const std::filesystem::path& staging,
                            const std::filesystem::path& target) {
  auto abandon = [&](Result<void> failed) {
    (void)platform::remove_file(staging);
    return failed;
  };
  // The replaced file's permission bits, so that an executable of the game stays executable.
  if (platform::is_regular_file(target)) {
    if (Result<void> kept = platform::copy_permission_bits(target, staging); !kept)
      return abandon(kept);
  }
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
                                         EntryNamesOnDisk& names_on_disk) {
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
  auto skipped = [](const std::filesystem::path& path) {
    return is_player_data_path(path) || is_update_download_path(path);
  };
  std::optional<std::filesystem::path> relative = safe_relative_path(*name);
  if (!relative || skipped(*relative) || skipped(names_on_disk.relative_path(*relative))) {
    return entry;
  }
  entry->relative = *relative;
  entry->target = game_dir / *relative;
  entry->kind = names_directory(*name) ? PlannedEntry::Kind::kFolder : PlannedEntry::Kind::kFile;
  if (entry->kind == PlannedEntry::Kind::kFile) {
    entry->job.index = index;
    entry->job.staging = staging_path(entry->target);
    entry->job.recorded_permissions = archive.entry_unix_permissions(index);
  }
  entry->places = places_of(*entry);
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
                     : plan_entry(archive_, planned_, game_dir_, names_on_disk_);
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
      // The folders made below the first new one are on its file system.
      if (made && !entry.created_folders.empty())
        made = written_.add(entry.created_folders.front().parent_path());
      if (!made) entry.error = made.error();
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
        if (Result<void> replaced = replace_target(entry.job.staging, entry.target); !replaced)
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
      for (auto folder = entry.created_folders.rbegin(); folder != entry.created_folders.rend();
           ++folder) {
        (void)platform::remove_empty_folder(*folder);
      }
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
  StagingWriters writers_;  // after `ahead_`: stopped before the jobs it points at go
  const size_t most_ahead_;
};

}  // namespace

Result<void> extract_runtime_archive(const std::filesystem::path& archive_path,
                                     const std::filesystem::path& game_dir, ProgressSink& sink,
                                     std::optional<unsigned> workers) {
  sink.report(kExtractingRuntimeText, kExtractionStartFraction);

  // The game folder loses the archive at the end, and may hold folders of other file systems.
  WrittenFileSystems written;
  if (Result<void> noted = written.add(game_dir); !noted) return noted;
  {
    // The only handle on the archive: every worker reads through it.
    Result<platform::ZipArchiveFile> file = platform::open_zip_file(archive_path);
    if (!file) return fail(file.error());
    Result<platform::ZipArchive> archive = platform::read_zip_directory(std::move(*file));
    if (!archive) return fail("Invalid zip: " + archive.error());
    if (Result<void> fits = check_records_fit_the_file(*archive); !fits) {
      return fail("Invalid zip: " + fits.error());
    }
    Extraction extraction(*archive, game_dir, sink, worker_count(archive->entry_count(), workers),
                          written);
    if (Result<void> done = extraction.run(); !done) return done;
  }  // The archive is closed here, before it is deleted.

  (void)platform::remove_file(archive_path);
  return written.flush();
}

}  // namespace vellomar
