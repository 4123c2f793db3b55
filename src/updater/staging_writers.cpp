#include "updater/staging_writers.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/output_file.h"

namespace vellomar {
namespace {

constexpr size_t kCopyBufferSize = 64 * 1024;

}  // namespace

Result<void> write_staging_file(platform::ZipArchive& archive, const StagingJob& job,
                                std::vector<char>& buffer, const std::atomic<bool>& stop) {
  Result<platform::ZipEntryReader> entry = archive.open_entry(job.index);
  if (!entry) return fail(entry.error());
  const std::filesystem::path& staging = job.staging;
  (void)platform::remove_file(staging);
  Result<platform::OutputFile> out =
      platform::OutputFile::create(staging, job.recorded_permissions.value_or(0666));
  if (!out) return fail(out.error());

  // A checksum mismatch shows only on the last read, after all bytes were written: the staging
  // file is abandoned then, and the target keeps what it had.
  auto abandon = [&](std::string error) -> Result<void> {
    (void)out->close();
    (void)platform::remove_file(staging);
    return fail(std::move(error));
  };
  while (true) {
    if (stop.load(std::memory_order_relaxed)) return abandon("stopped");
    Result<size_t> count = entry->read(buffer);
    if (!count) return abandon(count.error());
    if (*count == 0) break;
    if (Result<void> written = out->write_all(std::string_view(buffer.data(), *count)); !written) {
      return abandon(written.error());
    }
  }
  // On disk before its rename, by the worker that wrote it, so the flushes run on every core.
  if (Result<void> flushed = out->flush_to_disk(); !flushed) return abandon(flushed.error());
  if (Result<void> closed = out->close(); !closed) return abandon(closed.error());
  return {};
}

StagingWriters::StagingWriters(const std::filesystem::path& archive_path, unsigned thread_count)
    : archive_path_(archive_path), own_buffer_(kCopyBufferSize) {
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

void StagingWriters::wait(StagingJob& job, platform::ZipArchive& own_archive) {
  std::unique_lock<std::mutex> guard(lock_);
  if (!job.started) {
    queue_.erase(std::find(queue_.begin(), queue_.end(), &job));
    job.started = true;
    guard.unlock();
    Result<void> outcome = write_staging_file(own_archive, job, own_buffer_, stop_);
    guard.lock();
    job.outcome = std::move(outcome);
    job.done = true;
    return;
  }
  ended_.wait(guard, [&] { return job.done; });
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
  // The worker's own handle on the archive, opened for its first job. A worker that cannot
  // open it (out of descriptors, say) leaves its jobs to the others and to the caller.
  std::optional<platform::ZipArchive> archive;
  std::vector<char> buffer(kCopyBufferSize);
  while (true) {
    StagingJob* job = nullptr;
    {
      std::unique_lock<std::mutex> guard(lock_);
      queued_.wait(guard, [&] { return closing_ || !queue_.empty(); });
      if (closing_) return;
      if (!archive) {
        guard.unlock();
        Result<platform::ZipArchiveFile> file = platform::open_zip_file(archive_path_);
        if (!file) return;
        Result<platform::ZipArchive> opened = platform::read_zip_directory(std::move(*file));
        if (!opened) return;
        archive.emplace(std::move(*opened));
        continue;
      }
      job = queue_.front();
      queue_.pop_front();
      job->started = true;
      ++running_;
    }
    Result<void> outcome = write_staging_file(*archive, *job, buffer, stop_);
    {
      std::lock_guard<std::mutex> guard(lock_);
      job->outcome = std::move(outcome);
      job->done = true;
      --running_;
    }
    ended_.notify_all();
  }
}

}  // namespace vellomar
