// The hand-over between the thread that fills chunks and the one that consumes them.

#include "updater/chunk_pipeline.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace vellomar {
namespace {

using namespace std::chrono_literals;

// Chunk `n` is `size` copies of the letter 'a' + n % 26, so a chunk overwritten before it was
// consumed shows.
void fill_chunk(std::span<char> buffer, size_t n, size_t size) {
  std::fill(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(size),
            static_cast<char>('a' + n % 26));
}

TEST(ChunkPipeline, AConsumerThatLagsGetsEveryChunkIntactInOrderFromAFewBuffers) {
  std::vector<std::string> consumed;  // the consuming thread's until finish()
  std::atomic<size_t> consumed_count = 0;
  std::thread::id consumer;
  ChunkPipeline pipeline(1000, 3, [&](std::string_view chunk) -> Result<void> {
    std::this_thread::sleep_for(1ms);  // slower than the filling, so the buffers run out
    consumer = std::this_thread::get_id();
    consumed.emplace_back(chunk);
    ++consumed_count;
    return {};
  });
  std::vector<size_t> reported;
  std::set<std::thread::id> reporters;
  auto report = [&](size_t size) {
    reporters.insert(std::this_thread::get_id());
    reported.push_back(size);
    // A chunk is reported only once it has been consumed.
    EXPECT_LE(reported.size(), consumed_count.load());
  };
  std::set<const char*> buffers;
  const size_t kChunks = 40;
  for (size_t n = 0; n < kChunks; ++n) {
    Result<std::span<char>> buffer = pipeline.next_buffer(report);
    ASSERT_TRUE(buffer) << buffer.error();
    ASSERT_EQ(buffer->size(), 1000u);
    buffers.insert(buffer->data());
    size_t size = 1 + n * 7 % 1000;
    fill_chunk(*buffer, n, size);
    pipeline.submit(size);
  }
  ASSERT_TRUE(pipeline.finish(report));

  EXPECT_EQ(buffers.size(), 3u);
  EXPECT_NE(consumer, std::this_thread::get_id());
  EXPECT_EQ(reporters, std::set<std::thread::id>{std::this_thread::get_id()});
  ASSERT_EQ(consumed.size(), kChunks);
  ASSERT_EQ(reported.size(), kChunks);
  for (size_t n = 0; n < kChunks; ++n) {
    size_t size = 1 + n * 7 % 1000;
    EXPECT_EQ(consumed[n], std::string(size, static_cast<char>('a' + n % 26))) << "chunk " << n;
    EXPECT_EQ(reported[n], size) << "chunk " << n;
  }
}

TEST(ChunkPipeline, TheConsumersFirstFailureReachesTheCallerAfterTheChunksBeforeIt) {
  struct Case {
    const char* name;
    bool throws;
  };
  for (const Case& c : {Case{"a failed result", false}, Case{"an exception", true}}) {
    SCOPED_TRACE(c.name);
    size_t calls = 0;
    ChunkPipeline pipeline(16, 2, [&](std::string_view) -> Result<void> {
      if (++calls < 3) return {};
      if (c.throws) throw std::runtime_error("disk gone");
      return fail("disk gone");
    });
    size_t reported = 0;
    auto report = [&](size_t) { ++reported; };
    // The filling side keeps going until the failure reaches it; it must never wait for ever.
    std::string error;
    for (int n = 0; n < 100 && error.empty(); ++n) {
      Result<std::span<char>> buffer = pipeline.next_buffer(report);
      if (!buffer) {
        error = buffer.error();
        break;
      }
      pipeline.submit(16);
    }
    EXPECT_EQ(error, "disk gone");
    Result<void> finished = pipeline.finish(report);
    ASSERT_FALSE(finished);
    EXPECT_EQ(finished.error(), "disk gone");
    EXPECT_EQ(calls, 3u);
    EXPECT_EQ(reported, 2u);
  }
}

TEST(ChunkPipeline, EndingWithoutFinishDropsWhatIsQueuedAndWaitsForTheConsumer) {
  std::atomic<int> entered = 0;
  std::atomic<int> consumed = 0;
  std::atomic<bool> released = false;
  std::thread releaser;
  {
    ChunkPipeline pipeline(16, 4, [&](std::string_view) -> Result<void> {
      ++entered;
      while (!released)
        std::this_thread::sleep_for(1ms);
      ++consumed;
      return {};
    });
    for (int n = 0; n < 4; ++n) {
      ASSERT_TRUE(pipeline.next_buffer(nullptr));
      pipeline.submit(16);
    }
    while (entered == 0)
      std::this_thread::sleep_for(1ms);
    // The first chunk is being consumed as the pipeline goes; let it finish a little later.
    releaser = std::thread([&] {
      std::this_thread::sleep_for(200ms);
      released = true;
    });
  }
  // The pipeline's end waited for the chunk under way and dropped the three queued ones.
  EXPECT_TRUE(released);
  EXPECT_EQ(consumed, 1);
  EXPECT_EQ(entered, 1);
  releaser.join();
}

}  // namespace
}  // namespace vellomar
