// The worker channel: order, the sender count behind "every sender gone", and what happens to
// messages nobody can receive any more.

#include "updater/worker_channel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vellomar {
namespace {

TEST(WorkerChannel, DeliversInOrderAndTellsQuietFromFinished) {
  auto [sender, receiver] = make_channel<int>();
  auto second = std::make_unique<ChannelSender<int>>(sender);

  ChannelPoll<int> idle = receiver.try_receive();
  EXPECT_FALSE(idle.message);
  EXPECT_FALSE(idle.every_sender_gone);

  EXPECT_TRUE(sender.send(1));
  EXPECT_TRUE(second->send(2));
  EXPECT_TRUE(sender.send(3));
  { ChannelSender<int> gone = std::move(sender); }
  // One sender is still there.
  EXPECT_EQ(receiver.try_receive().message, 1);
  second.reset();  // the last sender

  // Sent before the last sender went: still delivered, then the end shows.
  EXPECT_EQ(receiver.try_receive().message, 2);
  EXPECT_EQ(receiver.try_receive().message, 3);
  ChannelPoll<int> end = receiver.try_receive();
  EXPECT_FALSE(end.message);
  EXPECT_TRUE(end.every_sender_gone);
}

TEST(WorkerChannel, ASendWithoutReceiverFailsAndDestroysTheMessage) {
  auto [sender, receiver] = make_channel<std::shared_ptr<std::string>>();
  auto queued = std::make_shared<std::string>("queued");
  auto late = std::make_shared<std::string>("late");
  std::weak_ptr<std::string> queued_seen = queued, late_seen = late;

  EXPECT_TRUE(sender.send(std::move(queued)));
  { auto dropped = std::move(receiver); }
  // What was waiting went with the receiver.
  EXPECT_TRUE(queued_seen.expired());
  EXPECT_FALSE(sender.send(std::move(late)));
  EXPECT_TRUE(late_seen.expired());
}

TEST(WorkerChannel, ManySendersOnTheirOwnThreadsLoseNothing) {
  constexpr int kThreads = 4;
  constexpr int kEach = 20000;
  auto [sender, receiver] = make_channel<std::pair<int, int>>();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, own = sender] {
      for (int i = 0; i < kEach; ++i)
        own.send({t, i});
    });
  }
  { auto released = std::move(sender); }

  std::vector<int> next(kThreads, 0);
  int received = 0;
  for (;;) {
    ChannelPoll<std::pair<int, int>> poll = receiver.try_receive();
    if (poll.message) {
      auto [t, i] = *poll.message;
      ASSERT_EQ(i, next[t]) << "thread " << t << " out of order";
      ++next[t];
      ++received;
    } else if (poll.every_sender_gone) {
      break;
    }
  }
  for (std::thread& thread : threads)
    thread.join();
  EXPECT_EQ(received, kThreads * kEach);
}

}  // namespace
}  // namespace vellomar
