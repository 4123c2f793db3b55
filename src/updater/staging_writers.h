#pragma once

// The part of a runtime installation that runs on every core: decoding archive entries into
// their "new.tmp" files. The workers share the caller's one handle on the archive, opened
// before anything in the game folder changes (so an entry that lands on the archive's own
// name cannot swap the bytes later entries come from), and one copy of its directory, so
// memory follows the archive and not the archive times the cores. Each worker has its own
// buffers and decodes outside the archive's lock; besides the archive only the queue of jobs
// is shared. Everything that changes what the game folder looks like (folders, renames) stays
// with the caller, in archive order.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "base/result.h"
#include "platform/file_identity.h"
#include "platform/zip_reader.h"

namespace vellomar {

// One entry to be written into its staging file.
struct StagingJob {
  uint64_t index = 0;
  std::filesystem::path staging;
  // The file the staging file will replace: a regular file there lends it its permission bits.
  std::filesystem::path target;
  // The entry's Unix permission bits, for a staging file that replaces no earlier file.
  std::optional<uint32_t> recorded_permissions;
  // Which file was written, for the check of its name before the rename.
  platform::FileIdentity written;  // guarded by the writers' lock

  // The rest is set when the job has ended and read only after wait() returns.
  bool done = false;     // guarded by the writers' lock
  bool started = false;  // guarded by the writers' lock
  // The staging file holds the whole, verified entry; a failed job leaves no staging file.
  Result<void> outcome = fail("not run");
};

// Streams the job's entry into a new staging file (a leftover of an interrupted run is removed
// first, so that it does not keep its own permission bits), checking its CRC-32 as it goes.
// The file gets the permission bits of the regular file at the job's target, through its own
// descriptor before its first byte (on Windows the target's read-only mark, through its
// handle), else the recorded ones. Gives the identity of the file written. A failure removes
// the staging file; one of the staging file itself names it after the system's text, one of
// the archive gives the archive reader's text. `stop` is looked at between reads.
Result<platform::FileIdentity> write_staging_file(platform::ZipArchive& archive,
                                                  const StagingJob& job, std::vector<char>& buffer,
                                                  const std::atomic<bool>& stop);

// Each worker holds a 64 KiB copy buffer, the archive reader's 64 KiB input buffer and the
// inflater's state (under 100 KiB with ISA-L): about 230 KiB per worker.
class StagingWriters {
 public:
  // Starts up to `thread_count` workers on `archive`, which must outlive this object; fewer
  // (even none) when the system refuses threads.
  StagingWriters(platform::ZipArchive& archive, unsigned thread_count);
  StagingWriters(const StagingWriters&) = delete;
  StagingWriters& operator=(const StagingWriters&) = delete;
  // Stops the workers (queued jobs are dropped, a running one abandoned) and waits for them.
  ~StagingWriters();

  // Queues a job; it must stay in place until wait() has returned for it or cancel() ran.
  void submit(StagingJob& job);

  // Waits until the job has ended. A job that no worker has taken yet is run right here, so
  // the caller's core works too and the jobs get done without workers.
  void wait(StagingJob& job);

  // Drops the queued jobs and waits for the running ones, which stop at their next read.
  void cancel();

  // The number of worker threads for this machine: one per core, at most `kMostWorkers`.
  // VELLOMAR_EXTRACTION_WORKERS, when it holds a positive whole number, sets it instead (up to
  // `kMostWorkers`), so that benchmarks can compare worker counts on one machine.
  static unsigned workers_for_this_machine();
  static constexpr unsigned kMostWorkers = 16;

 private:
  void work();
  // Runs a job that no worker took right here, on the caller's thread.
  void run_here(StagingJob& job);

  platform::ZipArchive& archive_;
  std::mutex lock_;
  std::condition_variable queued_;  // a job was queued, or the workers are to stop
  std::condition_variable ended_;   // a job has ended
  std::deque<StagingJob*> queue_;
  unsigned running_ = 0;  // jobs taken by workers and not yet ended
  bool closing_ = false;
  std::atomic<bool> stop_{false};
  std::vector<char> own_buffer_;
  std::vector<std::thread> threads_;
};

}  // namespace vellomar
