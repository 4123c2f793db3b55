/*
 * The caller alternates next_buffer and submit while one consuming thread works through the same
 * ring. All three chunk counters, the sizes, the failure and both end flags are guarded by lock_,
 * and every change is announced on changed_. A buffer is reused only once its chunk is reported,
 * so filling never overwrites unconsumed data.
 */
#include "updater/chunk_pipeline.h"

#include <algorithm>
#include <exception>
#include <system_error>

namespace vellomar {

// At least one buffer, since every index is a counter modulo buffers_.size().
ChunkPipeline::ChunkPipeline(size_t buffer_size, size_t buffer_count, Consume consume)
    : consume_(std::move(consume)),
      buffers_(std::max<size_t>(buffer_count, 1), std::vector<char>(buffer_size)),
      sizes_(buffers_.size(), 0) {
  try {
    thread_ = std::thread([this] { consume_in_order(); });
  } catch (const std::system_error&) {
    // submit() consumes on the calling thread instead.
  }
}

ChunkPipeline::~ChunkPipeline() {
  stop();
}

void ChunkPipeline::stop() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
}

Result<std::span<char>> ChunkPipeline::next_buffer(const Consumed& consumed) {
  {
    std::unique_lock<std::mutex> guard(lock_);
    changed_.wait(guard, [&] {
      // A buffer frees only through report, so a newly consumed chunk also wakes this wait. With
      // four buffers, submitted_ 4, consumed_ 1 and reported_ 0, report raises reported_ to 1 and
      // buffer 4 % 4 = 0 is handed out again.
      return failure_ || consumed_ > reported_ || submitted_ - reported_ < buffers_.size();
    });
  }
  if (Result<void> reported = report(consumed); !reported) return fail(reported.error());
  std::lock_guard<std::mutex> guard(lock_);
  return std::span<char>(buffers_[submitted_ % buffers_.size()]);
}

void ChunkPipeline::submit(size_t size) {
  std::unique_lock<std::mutex> guard(lock_);
  sizes_[submitted_ % buffers_.size()] = size;
  ++submitted_;
  if (!thread_.joinable()) {
    // Without a thread, nothing is consumed after a failure; next_buffer or finish then returns
    // that failure.
    if (!failure_) consume_one(guard);
    return;
  }
  guard.unlock();
  changed_.notify_all();
}

Result<void> ChunkPipeline::finish(const Consumed& consumed) {
  {
    std::lock_guard<std::mutex> guard(lock_);
    closing_ = true;
  }
  changed_.notify_all();
  if (thread_.joinable()) thread_.join();
  return report(consumed);
}

void ChunkPipeline::consume_in_order() {
  std::unique_lock<std::mutex> guard(lock_);
  while (true) {
    changed_.wait(guard,
                  [&] { return stopping_ || failure_ || closing_ || consumed_ < submitted_; });
    // After closing_, the thread ends only once every submitted chunk is consumed; a failure ends
    // it at once.
    if (stopping_ || failure_ || consumed_ == submitted_) return;
    consume_one(guard);
  }
}

void ChunkPipeline::consume_one(std::unique_lock<std::mutex>& guard) {
  size_t index = consumed_ % buffers_.size();
  std::string_view chunk(buffers_[index].data(), sizes_[index]);
  // Unlocked while consuming so the caller can fill other buffers; this chunk's buffer stays
  // untouched until it is reported.
  guard.unlock();
  Result<void> outcome;
  try {
    outcome = consume_(chunk);
  } catch (const std::exception& error) {
    // An exception cannot cross to the caller's thread: it ends the consuming as a failure.
    outcome = fail(error.what());
  }
  guard.lock();
  if (outcome)
    ++consumed_;
  else
    failure_ = outcome.error();
  changed_.notify_all();
}

Result<void> ChunkPipeline::report(const Consumed& consumed) {
  std::unique_lock<std::mutex> guard(lock_);
  while (reported_ < consumed_) {
    size_t size = sizes_[reported_ % buffers_.size()];
    ++reported_;
    // The callback runs without the lock, so the consuming thread is never held back by it.
    guard.unlock();
    if (consumed) consumed(size);
    guard.lock();
  }
  // Chunks consumed before a failure are still reported first.
  if (failure_) return fail(*failure_);
  return {};
}

}  // namespace vellomar
