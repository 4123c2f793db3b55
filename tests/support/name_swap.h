#pragma once

// Another program putting something at a name at the worst moment: right after the platform
// layer has looked at the name or freed it, and before it uses it.

#include <atomic>
#include <climits>
#include <filesystem>
#include <functional>
#include <utility>

#include "platform/name_race_seam.h"

namespace vellomar::testing {

class NameSwap {
 public:
  // Each time, `make` creates the replacement beside `name`, which is then renamed onto it
  // (replacing what is there), `times` times at the most.
  NameSwap(std::filesystem::path name, std::function<void(const std::filesystem::path&)> make,
           int times = INT_MAX)
      : name_(std::move(name)), make_(std::move(make)), times_(times) {
    platform::watch_name_races([this](const std::filesystem::path& path) {
      if (path != name_ || swaps_ >= times_) return;
      std::filesystem::path beside = name_;
      beside += ".swap";
      make_(beside);
      std::filesystem::rename(beside, name_);
      ++swaps_;
    });
  }
  ~NameSwap() { platform::watch_name_races({}); }
  NameSwap(const NameSwap&) = delete;
  NameSwap& operator=(const NameSwap&) = delete;

  int swaps() const { return swaps_; }

 private:
  std::filesystem::path name_;
  std::function<void(const std::filesystem::path&)> make_;
  int times_;
  std::atomic<int> swaps_{0};
};

}  // namespace vellomar::testing
