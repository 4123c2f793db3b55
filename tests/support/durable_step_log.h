#pragma once

// The steps that make files durable, as the platform layer reports them while the object
// lives: the order a power cut relies on, checked where no power cut can be staged.

#include <mutex>
#include <vector>

#include "platform/durable_storage.h"

namespace vellomar::testing {

class DurableStepLog {
 public:
  DurableStepLog() {
    platform::watch_durable_steps([this](const platform::DurableStepNote& note) {
      std::lock_guard<std::mutex> guard(lock_);
      notes_.push_back(note);
    });
  }
  ~DurableStepLog() { platform::watch_durable_steps({}); }
  DurableStepLog(const DurableStepLog&) = delete;
  DurableStepLog& operator=(const DurableStepLog&) = delete;

  std::vector<platform::DurableStepNote> notes() const {
    std::lock_guard<std::mutex> guard(lock_);
    return notes_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<platform::DurableStepNote> notes_;
};

}  // namespace vellomar::testing
