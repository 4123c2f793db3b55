#pragma once

// Hands the chunks of a stream, filled on the calling thread, to a second thread that consumes
// them (for a download: writes and digests them) while the caller fills the next ones. The
// chunks live in a fixed ring of buffers, so memory stays constant however long the stream.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/result.h"

namespace vellomar {

class ChunkPipeline {
 public:
  // Runs on the consuming thread, once per chunk, in the order the chunks were submitted. Its
  // first failure ends the consuming; the rest is not consumed.
  using Consume = std::function<Result<void>(std::string_view chunk)>;
  // Runs on the calling thread, once per consumed chunk, in order, with the chunk's size.
  using Consumed = std::function<void(size_t size)>;

  // `buffer_count` buffers of `buffer_size` bytes (at least one buffer). When the system
  // refuses a thread, the chunks are consumed on the calling thread as they are submitted.
  ChunkPipeline(size_t buffer_size, size_t buffer_count, Consume consume);
  ChunkPipeline(const ChunkPipeline&) = delete;
  ChunkPipeline& operator=(const ChunkPipeline&) = delete;
  // Stops the consuming thread (chunks not consumed yet are dropped) and waits for it.
  ~ChunkPipeline();

  // The buffer to fill next: waits until one is free, calling `consumed` for every chunk
  // consumed since the last call. Fails with the consumer's error once it has failed.
  Result<std::span<char>> next_buffer(const Consumed& consumed);
  // Hands the buffer that next_buffer gave over with its first `size` bytes filled (> 0).
  void submit(size_t size);
  // Waits until every submitted chunk is consumed, ends the thread and calls `consumed` for
  // the chunks not reported yet. Gives the consumer's error when it failed.
  Result<void> finish(const Consumed& consumed);

 private:
  void consume_in_order();
  void consume_one(std::unique_lock<std::mutex>& guard);
  Result<void> report(const Consumed& consumed);
  void stop();

  const Consume consume_;
  std::vector<std::vector<char>> buffers_;
  std::vector<size_t> sizes_;
  std::mutex lock_;
  std::condition_variable changed_;
  // Chunk counters: chunk n lives in buffers_[n % buffers_.size()] from its submission until
  // it has been reported to the caller.
  uint64_t submitted_ = 0;
  uint64_t consumed_ = 0;
  uint64_t reported_ = 0;
  std::optional<std::string> failure_;
  bool closing_ = false;   // no more chunks come: consume the rest, then end
  bool stopping_ = false;  // end at once
  std::thread thread_;
};

}  // namespace vellomar
