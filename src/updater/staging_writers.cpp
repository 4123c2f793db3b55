#include "updater/staging_writers.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/decimal.h"
#include "platform/file_permissions.h"
#include "platform/files.h"
#include "platform/output_file.h"
#include "platform/process.h"
#include "platform/utf8_path.h"

namespace vellomar {
namespace {

constexpr size_t kCopyBufferSize = 64 * 1024;
constexpr const char* kWorkersVariable = "VELLOMAR_EXTRACTION_WORKERS";

// Ends the job with what its writing gave; the caller holds the writers' lock.
void record(StagingJob& job, const Result<platform::FileIdentity>& written) {
  if (written) {
    job.written = *written;
    job.outcome = {};
  } else {
    job.outcome = fail(written.error());
  }
  job.done = true;
}

}  // namespace

Result<platform::FileIdentity> write_staging_file(platform::ZipArchive& archive,
                                                  const StagingJob& job, std::vector<char>& buffer,
                                                  const std::atomic<bool>& stop) {
  Result<platform::ZipEntryReader> entry = archive.open_entry(job.index);
  if (!entry) return fail(entry.error());
  const std::filesystem::path& staging = job.staging;
  // Creating the staging file clears whatever an earlier run left at its name.
  Result<platform::OutputFile> out =
      platform::OutputFile::create(staging, job.recorded_permissions.value_or(0666));
  if (!out) return fail(platform::error_naming(out.error(), staging));

  // A checksum mismatch shows only on the last read, after all bytes were written: the staging
  // file is abandoned then, and the target keeps what it had. The archive's texts stay as they
  // are; a failure of the staging file names it.
  auto abandon = [&](std::string error) -> Result<platform::FileIdentity> {
    (void)out->close();
    (void)platform::remove_file(staging);
    return fail(std::move(error));
  };
  auto abandon_naming_it = [&](const std::string& error) {
    return abandon(platform::error_naming(error, staging));
  };
  // The replaced file's permission bits, so that an executable of the game stays executable
  // and a read-only file stays read-only. Given through the descriptor, no name can lead them
  // to another file; earlier entries with this target are through already.
  if (std::optional<uint32_t> kept = platform::permission_bits_to_keep(job.target)) {
    if (Result<void> set = out->set_permissions(*kept); !set) return abandon_naming_it(set.error());
  }
  while (true) {
    if (stop.load(std::memory_order_relaxed)) return abandon("stopped");
    Result<size_t> count = entry->read(buffer);
    if (!count) return abandon(count.error());
    if (*count == 0) break;
    if (Result<void> written = out->write_all(std::string_view(buffer.data(), *count)); !written) {
      return abandon_naming_it(written.error());
    }
  }
  // On disk before its rename, by the worker that wrote it, so the flushes run on every core.
  if (Result<void> flushed = out->flush_to_disk(); !flushed)
    return abandon_naming_it(flushed.error());
  if (Result<void> closed = out->close(); !closed) return abandon_naming_it(closed.error());
  return out->identity();
}

StagingWriters::StagingWriters(platform::ZipArchive& archive, unsigned thread_count)
    : archive_(archive), own_buffer_(kCopyBufferSize) {
  for (unsigned i = 0; i < thread_count; ++i) {
    try {
      threads_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;  // the caller's own thread does the rest
    }
  }
}

StagingWriters::~StagingWriters() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    closing_ = true;
    stop_ = true;
    queue_.clear();
  }
  queued_.notify_all();
  for (std::thread& thread : threads_)
    thread.join();
}

unsigned StagingWriters::workers_for_this_machine() {
  if (std::optional<std::string> asked = platform::environment_variable(kWorkersVariable)) {
    std::optional<uint64_t> count = parse_decimal_digits(*asked);
    if (count && *count > 0) return static_cast<unsigned>(std::min<uint64_t>(*count, kMostWorkers));
  }
  unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(cores, 1u, kMostWorkers);
}

void StagingWriters::submit(StagingJob& job) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    queue_.push_back(&job);
  }
  queued_.notify_one();
}

void StagingWriters::wait(StagingJob& job) {
  std::unique_lock<std::mutex> guard(lock_);
  if (!job.started) {
    queue_.erase(std::find(queue_.begin(), queue_.end(), &job));
    guard.unlock();
    run_here(job);
    return;
  }
  ended_.wait(guard, [&] { return job.done; });
}

void StagingWriters::run_here(StagingJob& job) {
  job.started = true;
  Result<platform::FileIdentity> written = write_staging_file(archive_, job, own_buffer_, stop_);
  std::lock_guard<std::mutex> guard(lock_);
  record(job, written);
}

void StagingWriters::cancel() {
  std::unique_lock<std::mutex> guard(lock_);
  for (StagingJob* job : queue_) {
    job->started = true;
    job->done = true;
    job->outcome = fail("stopped");
  }
  queue_.clear();
  stop_ = true;
  ended_.wait(guard, [&] { return running_ == 0; });
}

void StagingWriters::work() {
  std::vector<char> buffer(kCopyBufferSize);
  while (true) {
    StagingJob* job = nullptr;
    {
      std::unique_lock<std::mutex> guard(lock_);
      queued_.wait(guard, [&] { return closing_ || !queue_.empty(); });
      if (closing_) return;
      job = queue_.front();
      queue_.pop_front();
      job->started = true;
      ++running_;
    }
    Result<platform::FileIdentity> written = write_staging_file(archive_, *job, buffer, stop_);
    {
      std::lock_guard<std::mutex> guard(lock_);
      record(*job, written);
      --running_;
    }
    ended_.notify_all();
  }
}

}  // namespace vellomar
