#pragma once

// The queue between the window and one worker thread: unbounded, first in first out, any
// number of senders on any threads, one receiver that polls without ever waiting.

#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vellomar {

namespace channel_detail {
template <typename T>
struct Shared {
  std::mutex lock;
  std::deque<T> queue;
  size_t senders = 0;
  bool receiver_alive = true;
};
}  // namespace channel_detail

template <typename T>
class ChannelReceiver;

// One sending end. Copies are further senders; the channel counts them so that the receiver
// can tell a quiet channel from one that nobody can send on any more.
template <typename T>
class ChannelSender {
 public:
  ChannelSender(const ChannelSender& other) : shared_(other.shared_) { attach(); }
  ChannelSender(ChannelSender&& other) noexcept : shared_(std::move(other.shared_)) {}
  ChannelSender& operator=(ChannelSender other) noexcept {
    std::swap(shared_, other.shared_);
    return *this;
  }
  ~ChannelSender() { detach(); }

  // Queues the message. False when the receiver is gone; the message is destroyed then.
  bool send(T message) const {
    std::lock_guard<std::mutex> hold(shared_->lock);
    if (!shared_->receiver_alive) return false;
    shared_->queue.push_back(std::move(message));
    return true;
  }

 private:
  template <typename U>
  friend std::pair<ChannelSender<U>, ChannelReceiver<U>> make_channel();

  explicit ChannelSender(std::shared_ptr<channel_detail::Shared<T>> shared)
      : shared_(std::move(shared)) {
    attach();
  }
  void attach() {
    std::lock_guard<std::mutex> hold(shared_->lock);
    ++shared_->senders;
  }
  void detach() {
    if (!shared_) return;  // moved from
    std::lock_guard<std::mutex> hold(shared_->lock);
    --shared_->senders;
  }

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

// What one poll of the receiver found: the next message, or none, in which case
// `every_sender_gone` says whether one can still come.
template <typename T>
struct ChannelPoll {
  std::optional<T> message;
  bool every_sender_gone = false;
};

// The receiving end. Dropping it makes every later send fail and frees what was queued.
template <typename T>
class ChannelReceiver {
 public:
  ChannelReceiver(ChannelReceiver&& other) noexcept = default;
  ChannelReceiver& operator=(ChannelReceiver&& other) noexcept {
    ChannelReceiver old(std::move(*this));
    shared_ = std::move(other.shared_);
    return *this;
  }
  ChannelReceiver(const ChannelReceiver&) = delete;
  ChannelReceiver& operator=(const ChannelReceiver&) = delete;
  ~ChannelReceiver() {
    if (!shared_) return;
    std::deque<T> dropped;
    {
      std::lock_guard<std::mutex> hold(shared_->lock);
      shared_->receiver_alive = false;
      dropped.swap(shared_->queue);
    }
  }

  // Never waits. Messages sent before the last sender went stay receivable.
  ChannelPoll<T> try_receive() {
    std::lock_guard<std::mutex> hold(shared_->lock);
    ChannelPoll<T> poll;
    if (!shared_->queue.empty()) {
      poll.message.emplace(std::move(shared_->queue.front()));
      shared_->queue.pop_front();
    } else {
      poll.every_sender_gone = shared_->senders == 0;
    }
    return poll;
  }

 private:
  template <typename U>
  friend std::pair<ChannelSender<U>, ChannelReceiver<U>> make_channel();

  explicit ChannelReceiver(std::shared_ptr<channel_detail::Shared<T>> shared)
      : shared_(std::move(shared)) {}

  std::shared_ptr<channel_detail::Shared<T>> shared_;
};

// A new channel: its first sender and its receiver.
template <typename T>
std::pair<ChannelSender<T>, ChannelReceiver<T>> make_channel() {
  auto shared = std::make_shared<channel_detail::Shared<T>>();
  return {ChannelSender<T>(shared), ChannelReceiver<T>(shared)};
}

}  // namespace vellomar
